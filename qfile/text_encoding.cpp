#include "qfile/text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "qfile/file_names.h"

namespace qfile {
namespace {

ConverterTrace g_converterTrace;

}  // namespace

// The two iconv converters, opened at the first text that needs them: most names are ASCII, which every
// code page offered keeps as it is, and opening a converter loads the C library's code-page modules.
struct TextCodec::Converters {
    explicit Converters(std::string name) : Name(std::move(name)) {}
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;
    ~Converters() {
        for (iconv_t cd : {ToUtf8, FromUtf8}) {
            if (cd != reinterpret_cast<iconv_t>(-1)) {
                iconv_close(cd);
            }
        }
    }

    // false when either cannot be opened.
    bool Ensure() {
        std::call_once(m_once, [this] {
            if (g_converterTrace) {
                g_converterTrace(Name);
            }
            ToUtf8 = iconv_open("UTF-8", Name.c_str());
            FromUtf8 = iconv_open(Name.c_str(), "UTF-8");
            m_opened = ToUtf8 != reinterpret_cast<iconv_t>(-1) && FromUtf8 != reinterpret_cast<iconv_t>(-1);
        });
        return m_opened;
    }

    const std::string Name;
    iconv_t ToUtf8 = reinterpret_cast<iconv_t>(-1);
    iconv_t FromUtf8 = reinterpret_cast<iconv_t>(-1);

  private:
    std::once_flag m_once;
    bool m_opened = false;
};

namespace {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

enum class Step { Done, BadInput, Failed };

// Converts as much of input as the converter takes into output; input is advanced past what was used.
Step Convert(iconv_t cd, std::string_view& input, std::string& output) {
    // Puts the descriptor back in its initial state, since an earlier conversion may have stopped
    // midway.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> buffer(4 * input.size() + 16);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    while (true) {
        char* out = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t result = iconv(cd, inLeft > 0 ? &in : nullptr, &inLeft, &out, &outLeft);
        // Output is kept before the result is checked, because iconv may have converted good text
        // ahead of an error.
        output.append(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
        if (result != static_cast<std::size_t>(-1)) {
            if (inLeft == 0) {
                // Flush any shift state.
                out = buffer.data();
                outLeft = buffer.size();
                iconv(cd, nullptr, nullptr, &out, &outLeft);
                output.append(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
                input = {};
                return Step::Done;
            }
            continue;
        }
        const int error = errno;
        // On bad input the view now starts at the offending byte, which lets ToUtf8 skip just that
        // one.
        input = std::string_view(in, inLeft);
        if (error == E2BIG) {
            // The full buffer has already been appended, so the next round starts with all of it
            // free.
            continue;
        }
        // EILSEQ is an invalid sequence, EINVAL one cut off at the end of the input.
        return error == EILSEQ || error == EINVAL ? Step::BadInput : Step::Failed;
    }
}

}  // namespace

// Copies of a codec share the same descriptors, and even the const conversions change their state,
// so copies must not convert at the same time on different threads.
TextCodec::TextCodec(std::string name, std::shared_ptr<Converters> converters)
    : m_name(std::move(name)), m_converters(std::move(converters)) {}

std::optional<TextCodec> TextCodec::Open(std::string_view name) {
    const std::string code(name);
    if (code.empty()) {
        return std::nullopt;
    }
    auto converters = std::make_shared<Converters>(code);
    // The code pages offered keep ASCII as it is; any other name is tried at once.
    const bool offered =
        std::any_of(KnownEncodings.begin(), KnownEncodings.end(),
                    [&](const KnownEncoding& known) { return EqualsNoCase(known.Name, code); });
    if (offered) {
        return TextCodec(code, std::move(converters));
    }
    if (!converters->Ensure()) {
        return std::nullopt;
    }
    // The files' structure is ASCII: the code page must leave it as it is.
    std::string ascii;
    for (int c = 0; c < 0x80; ++c) {
        ascii.push_back(static_cast<char>(c));
    }
    std::string back;
    std::string_view input = ascii;
    if (Convert(converters->ToUtf8, input, back) != Step::Done || back != ascii) {
        return std::nullopt;
    }
    back.clear();
    input = ascii;
    if (Convert(converters->FromUtf8, input, back) != Step::Done || back != ascii) {
        return std::nullopt;
    }
    return TextCodec(code, std::move(converters));
}

std::string TextCodec::ToUtf8(std::string_view bytes) const {
    if (IsAscii(bytes)) {
        return std::string(bytes);
    }
    std::string result;
    if (!m_converters->Ensure()) {
        // No converter (a system without the code-page modules): the bytes above ASCII are unknown.
        for (char c : bytes) {
            if (static_cast<unsigned char>(c) < 0x80) {
                result.push_back(c);
            } else {
                result.append(ReplacementCharacter);
            }
        }
        return result;
    }
    while (!bytes.empty()) {
        if (Convert(m_converters->ToUtf8, bytes, result) == Step::Done) {
            break;
        }
        // A byte without a character: mark it and go on after it.
        result.append(ReplacementCharacter);
        if (!bytes.empty()) {
            bytes.remove_prefix(1);
        }
    }
    return result;
}

std::optional<std::string> TextCodec::FromUtf8(std::string_view text) const {
    if (IsAscii(text)) {
        return std::string(text);
    }
    std::string result;
    if (!m_converters->Ensure() || Convert(m_converters->FromUtf8, text, result) != Step::Done) {
        return std::nullopt;
    }
    return result;
}

void SetConverterTrace(ConverterTrace trace) {
    g_converterTrace = std::move(trace);
}

}  // namespace qfile
