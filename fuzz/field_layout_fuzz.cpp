// An F<n>.DOP text: ParseFieldLayout must take any bytes, agree with a line-by-line reading of the
// format, and give the same layout when the text is read from a file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "qfile/field_layout.h"
#include "qfile/master_directory.h"

namespace {

constexpr const char* Names[] = {"DATE", "TIME", "OPEN", "HIGH", "LOW", "CLOSE", "VOL", "OI"};

// A format code: blanks and tabs, a sign, digits; no digits gives 0. Large values saturate at the
// 16-bit bounds the layout can hold.
long Code(std::string_view field) {
    std::size_t i = field.find_first_not_of(" \t");
    if (i == std::string_view::npos) {
        return 0;
    }
    int sign = 1;
    if (field[i] == '-' || field[i] == '+') {
        sign = field[i] == '-' ? -1 : 1;
        ++i;
    }
    long value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        value = std::min<long>(value * 10 + (field[i] - '0'), 1L << 20);
    }
    return std::clamp<long>(sign * value, std::numeric_limits<std::int16_t>::min(),
                            std::numeric_limits<std::int16_t>::max());
}

// The text read as fgets reads it with a buffer of 80: lines of at most 79 characters, each
// keeping its line end.
qfile::FieldLayout Reference(std::string_view text) {
    qfile::FieldLayout layout;
    long position = 1;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t newline = text.find('\n', at);
        const std::size_t lineEnd = newline == std::string_view::npos ? text.size() : newline + 1;
        const std::string_view line = text.substr(at, std::min<std::size_t>(lineEnd - at, 79));
        at += line.size();

        // Three fields split at runs of commas, leading commas skipped.
        std::string_view fields[3];
        std::size_t p = 0;
        for (std::string_view& field : fields) {
            while (p < line.size() && line[p] == ',') {
                ++p;
            }
            const std::size_t start = p;
            while (p < line.size() && line[p] != ',') {
                ++p;
            }
            field = line.substr(start, p - start);
        }
        const std::string_view name = fields[0].empty() ? fields[0] : fields[0].substr(1);
        for (int kind = 0; kind < 8; ++kind) {
            const std::string_view wanted = Names[kind];
            bool matches = name.size() >= wanted.size();
            for (std::size_t i = 0; matches && i < wanted.size(); ++i) {
                const char c = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 32) : name[i];
                matches = c == wanted[i];
            }
            if (matches) {
                layout.Column[static_cast<std::size_t>(kind)] = static_cast<std::int16_t>(
                    std::min<long>(position, std::numeric_limits<std::int16_t>::max()));
                ++position;
                layout.Input[static_cast<std::size_t>(kind)] = static_cast<std::int16_t>(Code(fields[1]));
                layout.Display[static_cast<std::size_t>(kind)] = static_cast<std::int16_t>(Code(fields[2]));
                break;
            }
        }
    }
    return layout;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::ScratchDir scratch;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const qfile::FieldLayout parsed = qfile::ParseFieldLayout(text);
    fuzzing::Check(parsed == Reference(text), "the layout differs from a line-by-line reading");

    // Columns are the positions of distinct lines, so no two kinds share one.
    for (int a = 0; a < qfile::FieldKindCount; ++a) {
        for (int b = a + 1; b < qfile::FieldKindCount; ++b) {
            fuzzing::Check(
                parsed.Column[static_cast<std::size_t>(a)] == 0 ||
                    parsed.Column[static_cast<std::size_t>(a)] != parsed.Column[static_cast<std::size_t>(b)],
                "two kinds share a column");
        }
    }

    const std::filesystem::path& directory = scratch.Fresh();
    const std::filesystem::path path = directory / "F1.DOP";
    fuzzing::WriteBytes(path, {data, size});
    qfile::FieldLayout read;
    fuzzing::Check(qfile::ReadFieldLayout(path.string(), read) == qfile::QfStatus::Success,
                   "ReadFieldLayout failed on a readable file");
    fuzzing::Check(read == parsed, "ReadFieldLayout differs from ParseFieldLayout");

    // Found by the entry's file number, in another letter case.
    std::filesystem::rename(path, directory / "f1.dop");
    qfile::MasterEntry entry;
    entry.FileNumber = 1;
    qfile::FieldLayout loaded;
    fuzzing::Check(
        qfile::LoadFieldLayout(fuzzing::DirectoryText(directory), entry, loaded) == qfile::QfStatus::Success,
        "LoadFieldLayout failed on a present DOP");
    fuzzing::Check(loaded == parsed, "LoadFieldLayout differs from ParseFieldLayout");
    return 0;
}
