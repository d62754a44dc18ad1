/*
 * Turns files on disk back into bytes, text and decoded structs that a test can compare field by
 * field. The decoders work on byte vectors, so a caller loads a file with ReadFileBytes or
 * ReadDirectoryFiles first and passes the bytes on. Each index decoder copies the header, then
 * steps through fixed-size records until less than a whole one is left, keeping a record's raw
 * bytes beside its decoded fields. Unusable input goes to Fail, which throws. TempDir owns a
 * directory for as long as the object lives.
 */
#include <stdlib.h>

#include <fstream>

#include "tests/support/fixture_bytes.h"
#include "tests/support/portfolio_fixture.h"

// Files read back: bytes and text, a directory's files, data files and indexes decoded; temporary
// directories.
namespace fixtures {

using namespace bytes;

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail("cannot read " + path.string());
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        Fail("cannot write " + path.string());
    }
}

std::string ReadFileText(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Keyed by bare file name. The iterator does not descend, and subdirectories are skipped, so the
// map holds only the regular files directly inside the directory.
DirectoryFiles ReadDirectoryFiles(const std::filesystem::path& directory) {
    DirectoryFiles files;
    for (const auto& item : std::filesystem::directory_iterator(directory)) {
        if (item.is_regular_file()) {
            files[item.path().filename().string()] = ReadFileBytes(item.path());
        }
    }
    return files;
}

// The header takes the place of the first record, and bytes that do not fill a last record are
// kept in Trailing. With recordLength 28, a file of 70 bytes gives a header (0-27), one record
// (28-55) and 14 trailing bytes.
DecodedDataFile DecodeDataFile(const std::vector<std::uint8_t>& bytes, int recordLength, int fieldCount) {
    // The loop below advances by this length, so zero would never reach its end.
    if (recordLength <= 0) {
        Fail("record length must be positive");
    }
    const auto length = static_cast<std::size_t>(recordLength);
    DecodedDataFile file;
    // A file shorter than one record gives a short header, no records and an empty Trailing,
    // because offset then starts past the end.
    file.Header.assign(bytes.begin(),
                       bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size())));
    if (bytes.size() >= 4) {
        file.LastRecord = static_cast<std::uint16_t>(bytes[2] + 256 * bytes[3]);
    }
    std::size_t offset = length;
    for (; offset + length <= bytes.size(); offset += length) {
        std::vector<std::uint8_t> record(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
        std::vector<float> values;
        // The second condition stops at the last whole 4-byte field, so a fieldCount too large for
        // the record reads nothing beyond it. With 28 bytes, k ends at 6 at the latest.
        for (int k = 0; k < fieldCount && 4 * static_cast<std::size_t>(k) + 4 <= length; ++k) {
            values.push_back(
                DecodeMbf({record[4 * k], record[4 * k + 1], record[4 * k + 2], record[4 * k + 3]}));
        }
        file.Records.push_back(std::move(values));
        file.RecordBytes.push_back(std::move(record));
    }
    if (offset < bytes.size()) {
        file.Trailing.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end());
    }
    return file;
}

DecodedMaster DecodeMaster(const std::vector<std::uint8_t>& bytes) {
    DecodedMaster master;
    if (bytes.size() < EntrySize) {
        Fail("MASTER shorter than its header");
    }
    std::memcpy(master.Header.data(), bytes.data(), EntrySize);
    // Read as signed 16-bit, so the bytes FF FF give -1.
    master.EntryCount = static_cast<std::int16_t>(bytes[0] + 256 * bytes[1]);
    // Entries are taken from the file's size, not from EntryCount, so a test can see a count that
    // disagrees with the entries present. A partial entry at the end is dropped.
    for (std::size_t offset = EntrySize; offset + EntrySize <= bytes.size(); offset += EntrySize) {
        DecodedMasterEntry entry;
        std::memcpy(entry.Bytes.data(), bytes.data() + offset, EntrySize);
        const auto& b = entry.Bytes;
        entry.FileNumber = b[0];
        entry.RecordLength = static_cast<std::int8_t>(b[3]);
        entry.FieldCount = static_cast<std::int8_t>(b[4]);
        // All 16 bytes are kept, padding included, unlike the names in the EMASTER and XMASTER
        // decoders, which end at the first NUL.
        entry.IssueName.assign(reinterpret_cast<const char*>(b.data() + 7), 16);
        entry.FirstDate = DecodeMbf({b[25], b[26], b[27], b[28]});
        entry.LastDate = DecodeMbf({b[29], b[30], b[31], b[32]});
        entry.DataFormat = static_cast<char>(b[33]);
        entry.Symbol.assign(reinterpret_cast<const char*>(b.data() + 36), 16);
        master.Entries.push_back(entry);
    }
    return master;
}

DecodedEmaster DecodeEmaster(const std::vector<std::uint8_t>& bytes) {
    DecodedEmaster emaster;
    if (bytes.size() < EmasterSize) {
        Fail("EMASTER shorter than its header");
    }
    std::memcpy(emaster.Header.data(), bytes.data(), EmasterSize);
    // The count is unsigned here, and as in DecodeMaster it does not limit the loop.
    emaster.RecordCount = static_cast<int>(GetU16(bytes.data()));
    for (std::size_t offset = EmasterSize; offset + EmasterSize <= bytes.size(); offset += EmasterSize) {
        DecodedEmasterRecord record;
        std::memcpy(record.Bytes.data(), bytes.data() + offset, EmasterSize);
        const std::uint8_t* b = record.Bytes.data();
        record.FileNumber = b[2];
        record.FieldCount = b[6];
        record.FieldBits = b[7];
        record.Symbol = GetCText(b + 11, 14);
        record.ShortName = GetCText(b + 32, 16);
        record.Periodicity = static_cast<char>(b[60]);
        // These dates and times are IEEE singles, not the MBF numbers of MASTER; FirstDateCopy
        // below is a 32-bit integer.
        record.FirstDate = GetIeee(b + 64);
        record.FirstTime = GetIeee(b + 68);
        record.LastDate = GetIeee(b + 72);
        record.LastTime = GetIeee(b + 76);
        record.FirstDateCopy = GetI32(b + 126);
        // 139 + 53 = 192, so this field runs to the last byte of the record, and a full-width name
        // has no NUL after it.
        record.LongName = GetCText(b + 139, 53);
        emaster.Records.push_back(record);
    }
    return emaster;
}

DecodedXmaster DecodeXmaster(const std::vector<std::uint8_t>& bytes) {
    DecodedXmaster xmaster;
    if (bytes.size() < XmasterSize) {
        Fail("XMASTER shorter than its header");
    }
    std::memcpy(xmaster.Header.data(), bytes.data(), XmasterSize);
    // The count sits at offset 10, not at the start as in the other two indexes.
    xmaster.RecordCount = static_cast<int>(GetU16(bytes.data() + 10));
    xmaster.NextFileNumber = static_cast<int>(GetU16(bytes.data() + 18));
    for (std::size_t offset = XmasterSize; offset + XmasterSize <= bytes.size(); offset += XmasterSize) {
        DecodedXmasterRecord record;
        std::memcpy(record.Bytes.data(), bytes.data() + offset, XmasterSize);
        const std::uint8_t* b = record.Bytes.data();
        record.Symbol = GetCText(b + 1, 14);
        record.Name = GetCText(b + 16, 45);
        record.Periodicity = static_cast<char>(b[62]);
        record.FileNumber = static_cast<int>(GetU16(b + 65));
        record.FieldBits = b[70];
        // The first date is stored twice, at 104 and 108. Both are decoded so that a test can
        // check each one.
        record.FirstDateCopy = GetI32(b + 104);
        record.FirstDate = GetI32(b + 108);
        record.LastDate = GetI32(b + 116);
        xmaster.Records.push_back(record);
    }
    return xmaster;
}

// For example, 1240105 becomes 20240105.
std::int32_t FullDate(std::int32_t fileDate) {
    return fileDate + 19000000;
}

TempDir::TempDir() {
    // mkdtemp overwrites the six X characters in place, so the string must be writable and holds
    // the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "barvane-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        Fail("cannot make a temporary directory");
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    // The error_code overload reports failure without throwing a filesystem error, which must not
    // escape a destructor.
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}

// The closing slash lets a caller append a file name directly.
std::string TempDir::Text() const {
    return m_path.string() + "/";
}

}  // namespace fixtures
