#pragma once

// Builds portfolios on disk for tests from a plain description, and reads files back without the
// quote-file library, so tests check bytes independently of the code under test. Failures to write
// throw std::runtime_error (this is test code).

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace fixtures {

// Field kinds as F<n>.DOP names them.
enum class Field { Date, Time, Open, High, Low, Close, Vol, OI };
const char* FieldName(Field field);  // "DATE", "TIME", ... "OI"

struct FieldSpec {
    Field Kind = Field::Date;
    int Input = 0;
    int Display = 0;
};

// DATE [TIME] then, for k = 4..7: HIGH LOW CLOSE / + VOL / OPEN HIGH LOW CLOSE VOL / + OI.
std::vector<FieldSpec> StandardFields(int valueAndDateFields, bool withTime = false);

// Letter case of the file names written: MASTER, F1.DAT, F1.DOP / master, f1.dat, f1.dop /
// Master, F1.dat, F1.dop.
enum class NameCase { Upper, Lower, Mixed };

// One bar as values; only the fields the security lists are written.
struct Bar {
    std::int32_t Date = 0;  // on-file date number YYYMMDD (950315, 1000101)
    std::int32_t Time = 0;  // HHMMSS
    float Open = 0.0F;
    float High = 0.0F;
    float Low = 0.0F;
    float Close = 0.0F;
    float Volume = 0.0F;
    float OpenInterest = 0.0F;
};

struct Security {
    // 1..255 for MASTER and EMASTER; XMASTER's securities (Portfolio::Extended) have 256 and up.
    std::uint16_t FileNumber = 1;
    std::string IssueName;  // up to 16 characters, padded with TextPad (XMASTER: up to 45)
    std::string Symbol;     // DataServiceUse, up to 16 characters, padded with TextPad (E/XMASTER: 14)
    char DataFormat = 'D';
    char TextPad = ' ';  // ' ' or '\0'
    std::vector<FieldSpec> Fields = StandardFields(7);
    std::vector<Bar> Bars;
    // When not empty, written instead of Bars: each record's field values in file order.
    std::vector<std::vector<float>> Records;

    // Entry values; by default derived from Fields and Bars.
    std::optional<int> RecordLength;  // written as a signed byte
    std::optional<int> FieldCount;    // written as a signed byte
    std::optional<std::int32_t> FirstDate;
    std::optional<std::int32_t> LastDate;
    // Raw changes to the 53 entry bytes, applied last (offset -> byte).
    std::map<int, std::uint8_t> EntryPatches;

    // F<n>.DOP: generated from Fields (quoted names, ",input,display", CRLF) unless DopText is set;
    // not written at all when WriteDop is false.
    bool WriteDop = true;
    std::optional<std::string> DopText;

    // F<n>.DAT: header record of RecordLength bytes holding LastRecord = records + 1 unless
    // HeaderLastRecord is set; HeaderBytes, when set, replaces the header record's bytes (cut or
    // zero-padded to RecordLength) before HeaderLastRecord is applied. TrailingBytes follow the last
    // record (a partial record).
    bool WriteDat = true;
    std::optional<std::uint16_t> HeaderLastRecord;
    std::optional<std::vector<std::uint8_t>> HeaderBytes;
    std::vector<std::uint8_t> TrailingBytes;

    // File name letter case for this security's files; the portfolio's when unset.
    std::optional<NameCase> Case;

    // --- EMASTER and XMASTER ---
    // EMASTER's long name (up to 53 bytes; empty when the name fits 16).
    std::string LongName;
    // Whether the portfolio's EMASTER (when it has one) lists this security of MASTER.
    bool InEmaster = true;
    // EMASTER's symbol when it differs from MASTER's (an EMASTER of another portfolio).
    std::optional<std::string> EmasterSymbol;
    // The field bitset written to EMASTER @7 or XMASTER @70; by default the bits of Fields.
    std::optional<std::uint8_t> FieldBits;
    // The first-date copies: EMASTER @126 and XMASTER @104 (YYYYMMDD); the first date by default.
    std::optional<std::int32_t> FirstDateCopy;
    // Raw changes to the EMASTER (192) or XMASTER (150) record's bytes, applied last.
    std::map<int, std::uint8_t> IndexPatches;

    // --- fields other programs write ---
    // MASTER @1: the file type (101 for the CompuTrac data files); zero when unset.
    std::optional<std::uint16_t> FileType;
    // The intraday time frame in minutes: MASTER @34, EMASTER @62, XMASTER @63. Unset: MASTER and
    // XMASTER zero, EMASTER 1 for periodicity I and else 0.
    std::optional<std::uint16_t> IntradayMinutes;
    // XMASTER @80 (bytes 84..86 repeat 80..82); 20100104 when unset.
    std::optional<std::int32_t> XmasterCollectionDate;
};

struct Portfolio;

// An entry naming a sub-directory: IssueName is Name padded with spaces to 11 characters and
// followed by "<DIR>". Contents, when set, is written into DiskName (Name when empty).
struct SubDirectory {
    std::string Name;
    std::string DiskName;
    std::shared_ptr<Portfolio> Contents;
};

// A MASTER record given byte for byte (stray all-zero records, odd marks).
struct RawEntry {
    std::array<std::uint8_t, 53> Bytes{};
};

using MasterItem = std::variant<Security, SubDirectory, RawEntry>;

// How an EMASTER or XMASTER is written beyond its records.
struct IndexFileLayout {
    bool Write = false;
    std::optional<std::uint16_t> RecordCount;  // the header's count; the records written by default
    std::uint32_t Serial = 0;                  // EMASTER @49, XMASTER @6
    // Raw changes to the header record, applied last (XMASTER's mark is at 0..3).
    std::map<int, std::uint8_t> HeaderPatches;
    // Records given byte for byte after the generated ones (EMASTER 192, XMASTER 150 bytes each).
    std::vector<std::vector<std::uint8_t>> RawRecords;
    std::vector<std::uint8_t> TrailingBytes;
    // When set, the file is cut to this many bytes (a stub, a file cut short).
    std::optional<std::size_t> CutTo;
};

struct Portfolio {
    std::vector<MasterItem> Entries;  // in MASTER order
    NameCase Case = NameCase::Upper;
    bool WriteMaster = true;
    std::optional<std::int16_t> EntryCount;                   // header count; Entries.size() by default
    std::optional<std::array<std::uint8_t, 53>> HeaderBytes;  // header record, EntryCount applied after
    std::vector<std::uint8_t> MasterTrailingBytes;
    std::uint32_t MasterSerial = 0;  // MASTER @49 (unless HeaderBytes are given)
    // MASTER @2, the highest file number in use; zero when unset (unless HeaderBytes are given).
    std::optional<std::uint16_t> MasterLastFileNumber;

    // EMASTER: one record per Security of Entries that is InEmaster, in MASTER order, then one per
    // EmasterOnly security (whose data files are written too, as F<n>.DAT).
    IndexFileLayout Emaster;
    std::vector<Security> EmasterOnly;
    // XMASTER's securities in XMASTER order, data in F<n>.MWD (and F<n>.DOP when WriteDop is set;
    // ExtendedSecurity clears it). XMASTER is written when Xmaster.Write is set or Extended is not
    // empty.
    IndexFileLayout Xmaster;
    std::vector<Security> Extended;

    Portfolio& Add(Security security);
    Portfolio& AddSubDirectory(std::string name, std::shared_ptr<Portfolio> contents = nullptr);
    Portfolio& AddRaw(const std::array<std::uint8_t, 53>& bytes);
};

// Writes the portfolio into directory (created when missing) and returns the directory.
std::filesystem::path WritePortfolio(const std::filesystem::path& directory, const Portfolio& portfolio);

// A security for XMASTER: standard daily layout, no F<n>.DOP, the given bars.
Security ExtendedSecurity(std::uint16_t fileNumber, std::string symbol, std::string name,
                          std::vector<Bar> bars);

// A portfolio of masterCount securities in MASTER and EMASTER (F1.., symbols S1.., names "SECURITY n",
// every third with a long name "SECURITY n WITH A LONG NAME OF ITS OWN") followed by extendedCount in
// XMASTER (F256.., data in F<n>.MWD, symbols X256.., names "EXTENDED SECURITY n"), each with barsEach
// daily bars.
Portfolio ModernPortfolio(int masterCount, int extendedCount, int barsEach);
std::string ModernLongName(int fileNumber);  // "" for numbers that have none
// Text fields as the vendors' own programs write them: padded with NUL, and a stray byte in the last
// place of every symbol and name of MASTER, EMASTER and XMASTER that ends before it.
void AddStrayTextBytes(Portfolio& portfolio);

// The field bitset of a list of fields (0x01 DATE, 0x02 HIGH, 0x04 LOW, 0x08 CLOSE, 0x10 VOL, 0x20 OPEN,
// 0x40 OI, 0x80 TIME).
std::uint8_t FieldBitsOf(const std::vector<FieldSpec>& fields);

// The name the writer gives a file: "MASTER", "F7.DAT", "F7.DOP" in the given case.
std::string MasterFileName(NameCase nameCase);
std::string SecurityFileName(int fileNumber, const char* extension, NameCase nameCase);

// The F<n>.DOP text the writer generates for the fields.
std::string DopTextFor(const std::vector<FieldSpec>& fields);

// --- independent encoders and decoders -------------------------------------------------------------

// MBF single-precision bytes in file order, computed arithmetically (frexp), not by bit moves.
std::array<std::uint8_t, 4> EncodeMbf(float value);
float DecodeMbf(const std::array<std::uint8_t, 4>& bytes);

// Calendar dates as on-file numbers: (year - 1900) * 10000 + month * 100 + day.
std::int32_t FileDate(int year, int month, int day);
std::int32_t FileTime(int hours, int minutes, int seconds);
// The on-file date count days after the given one (real calendar).
std::int32_t AddDays(std::int32_t fileDate, int days);

// count daily bars from the given date on, one per calendar day, with distinct prices derived from
// the bar's index; volume and open interest whole numbers.
std::vector<Bar> MakeDailyBars(int count, int year = 1995, int month = 1, int day = 2);
// count intraday bars every stepSeconds from 09:00:00, rolling over to the next day after 16:00.
std::vector<Bar> MakeIntradayBars(int count, int year = 2003, int month = 1, int day = 2,
                                  int stepSeconds = 60);

// One bar with the given values (time HHMMSS, 0 for daily bars).
Bar MakeBar(std::int32_t date, float open, float high, float low, float close, float volume,
            float openInterest, std::int32_t time = 0);

// A security with the standard daily layout (DATE through OI) and the given bars.
Security MakeSecurity(std::uint16_t fileNumber, std::string symbol, std::string issueName,
                      std::vector<Bar> bars);

// --- reading back ----------------------------------------------------------------------------------

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::string ReadFileText(const std::filesystem::path& path);

// Every regular file of a directory (not below it), by name, with its bytes.
using DirectoryFiles = std::map<std::string, std::vector<std::uint8_t>>;
DirectoryFiles ReadDirectoryFiles(const std::filesystem::path& directory);

struct DecodedDataFile {
    std::vector<std::uint8_t> Header;         // the header record's bytes
    std::uint16_t LastRecord = 0;             // header bytes 2..3
    std::vector<std::vector<float>> Records;  // each whole record's fields, decoded
    std::vector<std::vector<std::uint8_t>> RecordBytes;
    std::vector<std::uint8_t> Trailing;  // a partial record at the end
};
DecodedDataFile DecodeDataFile(const std::vector<std::uint8_t>& bytes, int recordLength, int fieldCount);

struct DecodedMasterEntry {
    std::array<std::uint8_t, 53> Bytes{};
    int FileNumber = 0;
    int RecordLength = 0;
    int FieldCount = 0;
    std::string IssueName;  // the 16 bytes as written
    std::string Symbol;     // the 16 bytes as written
    float FirstDate = 0.0F;
    float LastDate = 0.0F;
    char DataFormat = 0;
};
struct DecodedMaster {
    std::array<std::uint8_t, 53> Header{};
    int EntryCount = 0;
    std::vector<DecodedMasterEntry> Entries;  // every whole record after the header
};
DecodedMaster DecodeMaster(const std::vector<std::uint8_t>& bytes);

// EMASTER and XMASTER read back field by field.
struct DecodedEmasterRecord {
    std::array<std::uint8_t, 192> Bytes{};
    int FileNumber = 0;
    int FieldCount = 0;
    int FieldBits = 0;
    std::string Symbol;     // up to its NUL
    std::string ShortName;  // up to its NUL
    std::string LongName;   // up to its NUL
    char Periodicity = 0;
    float FirstDate = 0.0F;  // IEEE, YYYMMDD
    float FirstTime = 0.0F;
    float LastDate = 0.0F;
    float LastTime = 0.0F;
    std::int32_t FirstDateCopy = 0;  // YYYYMMDD
};
struct DecodedEmaster {
    std::array<std::uint8_t, 192> Header{};
    int RecordCount = 0;
    std::vector<DecodedEmasterRecord> Records;  // every whole record after the header
};
DecodedEmaster DecodeEmaster(const std::vector<std::uint8_t>& bytes);

struct DecodedXmasterRecord {
    std::array<std::uint8_t, 150> Bytes{};
    int FileNumber = 0;
    int FieldBits = 0;
    std::string Symbol;  // up to its NUL
    std::string Name;    // up to its NUL
    char Periodicity = 0;
    std::int32_t FirstDateCopy = 0;  // @104
    std::int32_t FirstDate = 0;      // @108
    std::int32_t LastDate = 0;       // @116
};
struct DecodedXmaster {
    std::array<std::uint8_t, 150> Header{};
    int RecordCount = 0;
    int NextFileNumber = 0;
    std::vector<DecodedXmasterRecord> Records;  // every whole record after the header
};
DecodedXmaster DecodeXmaster(const std::vector<std::uint8_t>& bytes);

// YYYYMMDD of an on-file date number (YYYMMDD): 1000104 gives 20000104.
std::int32_t FullDate(std::int32_t fileDate);

// A temporary directory removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // Path() as text ending with "/", as the library takes directories.
    std::string Text() const;
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

  private:
    std::filesystem::path m_path;
};

}  // namespace fixtures
