#include "editing/health/health_check.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "editing/health/portfolio_keys.h"
#include "qfile/data_file.h"
#include "qfile/emaster.h"
#include "qfile/field_layout.h"
#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/master_directory.h"
#include "qfile/mbf.h"
#include "qfile/portfolio_index.h"
#include "qfile/posix_file.h"
#include "qfile/xmaster.h"

namespace editing {
namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Price(float value) {
    if (std::isnan(value)) {
        return "not a number";
    }
    return Format("%.4f", value);
}

std::string Amount(float value) {
    return Format("%.0f", value);
}

// An index's or a bar's date as a text: YYYY-MM-DD, "none" for 0, else the number as stored.
std::string DateText(float fileDate) {
    if (fileDate == 0.0F) {
        return "none";
    }
    HealthFinding probe;
    probe.FileDate = FindingFileDate(fileDate);
    return probe.FileDate ? FindingDateText(probe) : Format("%.0f", fileDate);
}

std::string XmasterDateText(std::int32_t date) {
    if (date == qfile::XmasterNoDate || date == 0) {
        return "none";
    }
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
    return text;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : separator) + part;
    }
    return text;
}

// The directory listed once: its regular files (or links to them), found by name whatever their
// letter case, as FindFileNoCase finds them: the exact name first, else the first in byte order. Each
// file found can be marked as read.
class DirectoryListing {
  public:
    struct File {
        std::string Name;
        bool Read = false;
    };

    explicit DirectoryListing(const std::string& directory) {
        DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
        if (listing == nullptr) {
            return;
        }
        while (const dirent* item = ::readdir(listing)) {
            const std::string name = item->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            bool regular = item->d_type == DT_REG;
            if (item->d_type == DT_LNK || item->d_type == DT_UNKNOWN) {
                struct stat info {};
                regular = ::stat((directory + name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
            }
            if (regular) {
                m_byLowerName[Lower(name)].push_back({name, false});
            }
        }
        ::closedir(listing);
        for (auto& [lower, files] : m_byLowerName) {
            std::sort(files.begin(), files.end(),
                      [](const File& a, const File& b) { return a.Name < b.Name; });
        }
    }

    File* Find(const std::string& name) {
        const auto found = m_byLowerName.find(Lower(name));
        if (found == m_byLowerName.end()) {
            return nullptr;
        }
        for (File& file : found->second) {
            if (file.Name == name) {
                return &file;
            }
        }
        return &found->second.front();
    }

    // Every file, by lower-case name.
    const std::unordered_map<std::string, std::vector<File>>& Files() const { return m_byLowerName; }

  private:
    std::unordered_map<std::string, std::vector<File>> m_byLowerName;
};

// The most read of any file: what the reader itself would ever read of it.
constexpr std::uint64_t MaxLayoutBytes = 1 << 20;
constexpr std::uint64_t MaxIndexRecords = 65536;  // the header and 65,535 records

// A file of the directory, up to limit bytes; size gets its whole size. False when it cannot be
// opened.
bool ReadWhole(const std::string& directory, const std::string& name, std::vector<std::uint8_t>& bytes,
               std::uint64_t limit, std::int64_t* size = nullptr) {
    const qfile::OpenResult opened = qfile::OpenNoCase(directory, name);
    if (!opened.File.IsOpen()) {
        bytes.clear();
        return false;
    }
    const auto whole = static_cast<std::uint64_t>(std::max<std::int64_t>(0, opened.File.Size()));
    if (size != nullptr) {
        *size = static_cast<std::int64_t>(whole);
    }
    bytes.resize(static_cast<std::size_t>(std::min(whole, limit)));
    bytes.resize(opened.File.ReadAt(0, bytes.data(), bytes.size()));
    return true;
}

// F<digits>.DAT or F<digits>.MWD, whatever the letter case: the number, when it is one (0 otherwise).
std::optional<std::uint32_t> DataFileNumber(std::string_view lowerName) {
    if (lowerName.size() < 6 || lowerName[0] != 'f') {
        return std::nullopt;
    }
    const std::string_view extension = lowerName.substr(lowerName.size() - 4);
    if (extension != ".dat" && extension != ".mwd") {
        return std::nullopt;
    }
    const std::string_view digits = lowerName.substr(1, lowerName.size() - 5);
    std::uint32_t number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = std::min<std::uint32_t>(number * 10 + static_cast<std::uint32_t>(c - '0'), 1000000);
    }
    return number;
}

// One bar's values; a kind the layout lacks reads 0.
struct BarValues {
    float Date = 0.0F;
    float Time = 0.0F;
    float Open = 0.0F;
    float High = 0.0F;
    float Low = 0.0F;
    float Close = 0.0F;
    float Volume = 0.0F;
    float OpenInterest = 0.0F;
};

// The bars of a data file's records, one at a time.
class BarDecoder {
  public:
    BarDecoder(const std::uint8_t* file, std::size_t length, const qfile::FieldLayout& layout)
        : m_file(file), m_length(length) {
        for (std::size_t kind = 0; kind < m_offsets.size(); ++kind) {
            const std::int16_t column = layout.Column[kind];
            m_offsets[kind] = column == 0 ? -1 : 4 * (column - 1);
        }
    }

    // Bar b (0 the oldest, record b + 1); a kind the layout lacks reads 0.
    void operator()(std::int32_t b, BarValues& bar) const {
        const std::uint8_t* record = m_file + static_cast<std::size_t>(b + 1) * m_length;
        auto field = [&](int kind) {
            const int offset = m_offsets[static_cast<std::size_t>(kind)];
            return offset < 0
                       ? 0.0F
                       : std::bit_cast<float>(qfile::MbfBitsToIeeeBits(qfile::LoadU32Le(record + offset)));
        };
        bar.Date = field(qfile::FieldDate);
        bar.Time = field(qfile::FieldTime);
        bar.Open = field(qfile::FieldOpen);
        bar.High = field(qfile::FieldHigh);
        bar.Low = field(qfile::FieldLow);
        bar.Close = field(qfile::FieldClose);
        bar.Volume = field(qfile::FieldVol);
        bar.OpenInterest = field(qfile::FieldOI);
    }
    BarValues operator()(std::int32_t b) const {
        BarValues bar;
        (*this)(b, bar);
        return bar;
    }

  private:
    const std::uint8_t* m_file;
    std::size_t m_length;
    std::array<int, qfile::FieldKindCount> m_offsets{};
};

int CompareKeys(const BarValues& a, const BarValues& b) {
    if (a.Date != b.Date) {
        return a.Date < b.Date ? -1 : 1;
    }
    if (a.Time != b.Time) {
        return a.Time < b.Time ? -1 : 1;
    }
    return 0;
}

class DirectoryChecker {
  public:
    DirectoryChecker(std::string directory, const HealthCheckOptions& options, HealthCheckObserver& observer,
                     HealthCheckResult& result)
        : m_directory(std::move(directory)),
          m_options(options),
          m_observer(observer),
          m_result(result),
          m_files(m_directory) {}

    void Run() {
        const qfile::QfStatus status = qfile::ReadPortfolioIndex(m_directory, m_index);
        m_result.IndexWarnings = m_index.Warnings;
        if (qfile::Failed(status)) {
            m_result.Status = status;
            m_result.Reason = status == qfile::QfStatus::FileNotFound
                                  ? m_directory + " holds no MASTER, EMASTER or XMASTER"
                                  : m_directory + ": none of its indexes can be read";
            return;
        }
        m_keys = ChoosePortfolioKeys(m_index);
        if (!m_index.EmasterPath.empty()) {
            ReadWhole(m_directory, FileNameOf(m_index.EmasterPath), m_emaster,
                      MaxIndexRecords * qfile::EmasterRecordSize);
        }
        if (!m_index.XmasterPath.empty()) {
            ReadWhole(m_directory, FileNameOf(m_index.XmasterPath), m_xmaster,
                      MaxIndexRecords * qfile::XmasterRecordSize);
        }
        CheckIndexCounts();

        std::int32_t total = 0;
        for (const qfile::SecurityEntry& security : m_index.Securities) {
            total += IsSecurity(security) ? 1 : 0;
        }
        std::int32_t done = 0;
        for (std::size_t i = 0; i < m_index.Securities.size(); ++i) {
            if (!IsSecurity(m_index.Securities[i])) {
                continue;
            }
            CheckSecurity(i);
            ++m_result.Securities;
            m_observer.SecurityChecked(m_keys[i], ++done, total);
        }
        CheckOrphans();
    }

  private:
    static std::string FileNameOf(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    static bool IsSecurity(const qfile::SecurityEntry& security) {
        return !security.IsSubdirectory() && security.FileNumber() != 0;
    }

    bool Wanted(HealthCheck check) const { return m_options.Checks.Has(check); }

    void Emit(HealthFinding finding) {
        if (!Wanted(finding.Check)) {
            return;
        }
        finding.Directory = m_directory;
        ++m_result.Findings;
        m_result.Repairable += finding.Repairable ? 1 : 0;
        m_observer.FindingFound(finding);
    }

    void CheckIndexCount(qfile::SecurityIndex which, const std::string& path, std::int64_t count,
                         std::int64_t recordSize, const char* what) {
        std::int64_t size = 0;
        if (which == qfile::SecurityIndex::Master) {
            const qfile::OpenResult opened = qfile::OpenNoCase(m_directory, FileNameOf(path));
            size = opened.File.IsOpen() ? opened.File.Size() : 0;
        } else {
            size = static_cast<std::int64_t>(which == qfile::SecurityIndex::Emaster ? m_emaster.size()
                                                                                    : m_xmaster.size());
        }
        const std::int64_t present = std::max<std::int64_t>(0, size / recordSize - 1);
        if (count <= present) {
            return;
        }
        HealthFinding finding;
        finding.Check = HealthCheck::CountMismatch;
        finding.Key = qfile::IndexFileName(which);
        finding.Index = which;
        finding.Detail = count < 0 ? "the header's count " + std::to_string(count) + " is not a count"
                                   : "the header lists " + std::to_string(count) + " " + what +
                                         ", the file holds " + std::to_string(present);
        Emit(std::move(finding));
    }

    void CheckIndexCounts() {
        if (!Wanted(HealthCheck::CountMismatch)) {
            return;
        }
        if (!m_index.MasterPath.empty()) {
            const qfile::OpenResult opened = qfile::OpenNoCase(m_directory, FileNameOf(m_index.MasterPath));
            std::uint8_t first[2];
            if (opened.File.IsOpen() && opened.File.ReadWholeAt(0, first, sizeof first)) {
                CheckIndexCount(qfile::SecurityIndex::Master, m_index.MasterPath, qfile::LoadI16Le(first),
                                qfile::MasterRecordSize, "entries");
            }
        }
        if (m_emaster.size() >= 2) {
            CheckIndexCount(qfile::SecurityIndex::Emaster, m_index.EmasterPath,
                            qfile::LoadU16Le(m_emaster.data()), qfile::EmasterRecordSize, "records");
        }
        if (m_xmaster.size() >= 12 &&
            std::memcmp(m_xmaster.data(), qfile::XmasterMagic.data(), qfile::XmasterMagic.size()) == 0) {
            CheckIndexCount(qfile::SecurityIndex::Xmaster, m_index.XmasterPath,
                            qfile::LoadU16Le(m_xmaster.data() + 10), qfile::XmasterRecordSize, "records");
        }
    }

    const std::uint8_t* EmasterRecordBytes(std::int32_t record) const {
        const auto offset = static_cast<std::size_t>(record) * qfile::EmasterRecordSize;
        if (record <= 0 || offset + qfile::EmasterRecordSize > m_emaster.size()) {
            return nullptr;
        }
        return m_emaster.data() + offset;
    }

    const std::uint8_t* XmasterRecordBytes(std::int32_t record) const {
        const auto offset = static_cast<std::size_t>(record) * qfile::XmasterRecordSize;
        if (record <= 0 || offset + qfile::XmasterRecordSize > m_xmaster.size()) {
            return nullptr;
        }
        return m_xmaster.data() + offset;
    }

    HealthFinding SecurityFinding(std::size_t i, HealthCheck check) const {
        const qfile::SecurityEntry& security = m_index.Securities[i];
        HealthFinding finding;
        finding.Check = check;
        finding.FileNumber = security.FileNumber();
        finding.Key = m_keys[i];
        finding.Index = security.Index;
        return finding;
    }

    // The security's field layout by the reader's rule (qfile::LoadSecurityLayout), decided from the
    // directory's one listing rather than a lookup per file; the problems found on the way go to
    // problems. nullopt when there is none to read the bars by.
    std::optional<qfile::FieldLayout> CheckLayout(const qfile::SecurityEntry& security,
                                                  std::vector<std::string>& problems) {
        const qfile::MasterEntry& entry = security.Entry;
        const int n = security.FileNumber();
        const char* indexName = qfile::IndexFileName(security.Index);
        const std::string dopName = qfile::SecurityFileName(n, "DOP");
        std::optional<qfile::FieldLayout> layout;
        if (const DirectoryListing::File* found = m_files.Find(dopName)) {
            const std::string* dop = &found->Name;
            std::vector<std::uint8_t> text;
            if (!ReadWhole(m_directory, *dop, text, MaxLayoutBytes)) {
                problems.push_back(*dop + " cannot be read");
                return std::nullopt;
            }
            layout = qfile::ParseFieldLayout(
                std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
            const int named = *std::max_element(layout->Column.begin(), layout->Column.end());
            const int count = security.Index == qfile::SecurityIndex::Xmaster
                                  ? qfile::FieldCountOfBits(security.FieldBits)
                                  : entry.FieldCount;
            if (named != count) {
                problems.push_back(
                    *dop + " names " + std::to_string(named) + " fields, " + indexName +
                    (security.Index == qfile::SecurityIndex::Xmaster ? "'s field bits " : " ") +
                    std::to_string(count));
            }
        } else if (security.Index == qfile::SecurityIndex::Xmaster) {
            if (security.FieldBits == 0) {
                problems.push_back("XMASTER gives no field bits and there is no " + dopName);
                return std::nullopt;
            }
            layout = qfile::FieldLayoutFromBits(security.FieldBits);
        } else if (security.Index == qfile::SecurityIndex::Emaster && security.FieldBits != 0 &&
                   qfile::FieldCountOfBits(security.FieldBits) == entry.FieldCount) {
            layout = qfile::FieldLayoutFromBits(security.FieldBits);
        } else {
            layout = qfile::StandardFieldLayout(entry);
            if (!layout) {
                problems.push_back("there is no " + dopName + " and " + indexName + "'s " +
                                   std::to_string(entry.FieldCount) + " fields have no standard layout");
            }
        }

        if (security.Index == qfile::SecurityIndex::Master && entry.RecordLength != 4 * entry.FieldCount) {
            problems.push_back("MASTER's record length " + std::to_string(entry.RecordLength) +
                               " is not 4 times its " + std::to_string(entry.FieldCount) + " fields");
        }
        if (const std::uint8_t* record = EmasterRecordBytes(security.EmasterRecord)) {
            const qfile::EmasterRecord emaster = qfile::DecodeEmasterRecord(record);
            const int bitsCount = qfile::FieldCountOfBits(emaster.FieldBits);
            if (security.Index == qfile::SecurityIndex::Master && emaster.FieldCount != entry.FieldCount) {
                problems.push_back("EMASTER gives " + std::to_string(emaster.FieldCount) +
                                   " fields, MASTER " + std::to_string(entry.FieldCount));
            }
            if (emaster.FieldBits != 0 && bitsCount != emaster.FieldCount) {
                problems.push_back("EMASTER's field bits name " + std::to_string(bitsCount) +
                                   " fields, its field count " + std::to_string(emaster.FieldCount));
            }
        }
        if (layout && qfile::Failed(qfile::CheckRecordShape(entry, *layout))) {
            problems.push_back("records of " + std::to_string(entry.RecordLength) + " bytes with " +
                               std::to_string(entry.FieldCount) + " fields cannot hold the field layout");
            return std::nullopt;
        }
        if (layout && !layout->Has(qfile::FieldDate)) {
            problems.push_back("the field layout has no DATE field");
        }
        return layout;
    }

    void CheckSecurity(std::size_t i) {
        const qfile::SecurityEntry& security = m_index.Securities[i];
        const int n = security.FileNumber();

        std::vector<std::string> problems;
        const std::optional<qfile::FieldLayout> layout = CheckLayout(security, problems);
        if (!problems.empty()) {
            HealthFinding finding = SecurityFinding(i, HealthCheck::LayoutMismatch);
            finding.Detail = Joined(problems, "; ");
            if (!layout) {
                finding.Detail += "; the bars cannot be read";
            }
            Emit(std::move(finding));
        }
        CheckSymbol(i);

        const std::string dataName = qfile::SecurityFileName(n, security.DataExtension());
        DirectoryListing::File* file = m_files.Find(dataName);
        if (file == nullptr) {
            HealthFinding finding = SecurityFinding(i, HealthCheck::MissingDataFile);
            finding.Detail = std::string(qfile::IndexFileName(security.Index)) + " lists F" +
                             std::to_string(n) + ", but there is no " + dataName;
            Emit(std::move(finding));
            return;
        }
        file->Read = true;
        const std::string& found = file->Name;
        if (!layout) {
            return;
        }
        // The header and every record a header count can name: the bars the reader would show.
        const std::uint64_t limit =
            65536ULL * static_cast<std::uint64_t>(std::max<int>(0, security.Entry.RecordLength));
        if (!ReadWhole(m_directory, found, m_data, limit, &m_dataSize)) {
            HealthFinding finding = SecurityFinding(i, HealthCheck::MissingDataFile);
            finding.Detail = found + " cannot be read";
            Emit(std::move(finding));
            return;
        }
        CheckBars(i, found, *layout);
    }

    void CheckSymbol(std::size_t i) {
        const qfile::SecurityEntry& security = m_index.Securities[i];
        const std::string symbol = security.Index == qfile::SecurityIndex::Master
                                       ? qfile::EntrySymbol(security.Entry)
                                       : security.Symbol;
        if (symbol.empty()) {
            return;
        }
        const auto [first, isNew] = m_symbols.try_emplace(Lower(symbol), security.FileNumber());
        if (isNew) {
            return;
        }
        HealthFinding finding = SecurityFinding(i, HealthCheck::DuplicateSymbol);
        finding.Detail = "shares the symbol " + symbol + " with F" + std::to_string(first->second);
        Emit(std::move(finding));
    }

    void CheckBars(std::size_t i, const std::string& dataName, const qfile::FieldLayout& layout) {
        const qfile::SecurityEntry& security = m_index.Securities[i];
        const auto length = static_cast<std::size_t>(security.Entry.RecordLength);
        // The file's whole size; m_data holds at most the records a count can name.
        const auto size = static_cast<std::size_t>(m_dataSize);
        if (m_data.size() < length) {
            HealthFinding finding = SecurityFinding(i, HealthCheck::CountMismatch);
            finding.Detail = dataName + " is shorter than its header record (" + std::to_string(size) +
                             " of " + std::to_string(length) + " bytes)";
            Emit(std::move(finding));
            return;
        }
        const qfile::DataFileHeader header = qfile::DecodeDataFileHeader(m_data.data());
        const auto whole = static_cast<std::int64_t>(size / length) - 1;
        const std::size_t trailing = size % length;
        if (header.HeaderBars() != whole || trailing != 0) {
            std::vector<std::string> parts;
            if (header.HeaderBars() != whole) {
                parts.push_back("the header counts " + std::to_string(header.HeaderBars()) +
                                " bars, the file holds " + std::to_string(whole) + " whole records");
            }
            if (trailing != 0) {
                parts.push_back(std::to_string(trailing) + " bytes follow the last whole record");
            }
            HealthFinding finding = SecurityFinding(i, HealthCheck::CountMismatch);
            finding.Detail = Joined(parts, "; ");
            // The count is 16 bits wide: a file of more records has no right count to write.
            finding.Repairable = header.HeaderBars() != whole && whole <= 65534;
            Emit(std::move(finding));
        }
        // No more than were read (a file that shrank meanwhile holds fewer).
        const auto held = static_cast<std::int64_t>(m_data.size() / length) - 1;
        const auto bars =
            static_cast<std::int32_t>(std::min<std::int64_t>({header.HeaderBars(), whole, held}));
        m_result.Bars += bars;

        const BarDecoder decode(m_data.data(), length, layout);
        const bool dated = layout.Has(qfile::FieldDate);
        const bool timed = layout.Has(qfile::FieldTime);
        auto barFinding = [&](std::int32_t b, const BarValues& bar, HealthCheck check) {
            HealthFinding finding = SecurityFinding(i, check);
            finding.Bar = b;
            if (dated) {
                finding.FileDate = FindingFileDate(bar.Date);
                finding.Day = qfile::DayNumberFromFileDate(bar.Date);
            }
            if (timed) {
                finding.FileTime = FindingFileTime(bar.Time);
            }
            return finding;
        };
        auto keyText = [&](const BarValues& bar) {
            std::string text = DateText(bar.Date);
            if (timed) {
                HealthFinding probe;
                probe.FileTime = FindingFileTime(bar.Time);
                text += " " + (probe.FileTime ? FindingTimeText(probe) : Format("%.0f", bar.Time));
            }
            return text;
        };

        const bool hasOpen = layout.Has(qfile::FieldOpen);
        const bool hasHigh = layout.Has(qfile::FieldHigh);
        const bool hasLow = layout.Has(qfile::FieldLow);
        const bool hasClose = layout.Has(qfile::FieldClose);
        const double factor = m_options.SpikeFactor;
        const bool hasVolume = layout.Has(qfile::FieldVol);
        const bool hasInterest = layout.Has(qfile::FieldOI);
        const bool ordered = dated && (Wanted(HealthCheck::OutOfOrder) || Wanted(HealthCheck::Duplicate));
        const bool ranged = hasHigh && hasLow;
        const bool priced = Wanted(HealthCheck::NonPositivePrice);
        const bool counted = Wanted(HealthCheck::NegativeVolume);
        const bool spiked = hasClose && Wanted(HealthCheck::Spike);
        // Whether bar b may hold a finding: the cheap tests of every check at once, so that the sound
        // bars, nearly all of them, cost a few comparisons each.
        auto mayHoldFinding = [&](std::int32_t b, const BarValues& before, const BarValues& bar,
                                  const BarValues& after) {
            if (ordered && b > 0 && CompareKeys(bar, before) <= 0) {
                return true;
            }
            if (ranged && (bar.High < bar.Low || (hasOpen && (bar.Open < bar.Low || bar.Open > bar.High)) ||
                           (hasClose && (bar.Close < bar.Low || bar.Close > bar.High)))) {
                return true;
            }
            if (priced && ((hasOpen && !(bar.Open > 0.0F)) || (hasHigh && !(bar.High > 0.0F)) ||
                           (hasLow && !(bar.Low > 0.0F)) || (hasClose && !(bar.Close > 0.0F)))) {
                return true;
            }
            if (counted && ((hasVolume && bar.Volume < 0.0F) || (hasInterest && bar.OpenInterest < 0.0F))) {
                return true;
            }
            if (spiked && b > 0 && b + 1 < bars) {
                const double low = std::min<double>(before.Close, after.Close);
                const double high = std::max<double>(before.Close, after.Close);
                const double close = bar.Close;
                return close > factor * high || close * factor < low;
            }
            return false;
        };
        // One pass over the records with the bars before and after the one tested.
        // The three bars turn in a ring, so no bar is copied.
        std::array<BarValues, 3> ring{};
        if (bars > 0) {
            decode(0, ring[1]);
        }
        for (std::int32_t b = 0; b < bars; ++b) {
            const BarValues& before = ring[static_cast<std::size_t>(b) % 3];
            const BarValues& bar = ring[static_cast<std::size_t>(b + 1) % 3];
            BarValues& after = ring[static_cast<std::size_t>(b + 2) % 3];
            if (b + 1 < bars) {
                decode(b + 1, after);
            } else {
                after = BarValues{};
            }
            if (!mayHoldFinding(b, before, bar, after)) {
                continue;
            }
            if (dated && b > 0) {
                const int order = CompareKeys(bar, before);
                if (order < 0 && Wanted(HealthCheck::OutOfOrder)) {
                    HealthFinding finding = barFinding(b, bar, HealthCheck::OutOfOrder);
                    finding.Detail = "dated before the bar before it (" + keyText(before) + ")";
                    finding.Repairable = true;
                    Emit(std::move(finding));
                } else if (order == 0 && Wanted(HealthCheck::Duplicate)) {
                    const std::uint8_t* record = m_data.data() + static_cast<std::size_t>(b + 1) * length;
                    const bool same = std::memcmp(record, record - length, length) == 0;
                    HealthFinding finding = barFinding(b, bar, HealthCheck::Duplicate);
                    const char* what = timed ? "date and time" : "date";
                    finding.Detail = same ? std::string("repeats the bar before it byte for byte")
                                          : std::string("has the same ") + what +
                                                " as the bar before it, with other values";
                    finding.Repairable = same;
                    Emit(std::move(finding));
                }
            }
            if (ranged && bar.High < bar.Low) {
                HealthFinding finding = barFinding(b, bar, HealthCheck::HighBelowLow);
                finding.Detail = "high " + Price(bar.High) + " is below low " + Price(bar.Low);
                Emit(std::move(finding));
            }
            const bool rangeSound = ranged && bar.High >= bar.Low;
            auto outside = [&](float value) { return value < bar.Low || value > bar.High; };
            if (rangeSound && hasOpen && outside(bar.Open)) {
                HealthFinding finding = barFinding(b, bar, HealthCheck::OpenOutsideRange);
                finding.Detail = "open " + Price(bar.Open) + " is outside the range " + Price(bar.Low) +
                                 " to " + Price(bar.High);
                Emit(std::move(finding));
            }
            if (rangeSound && hasClose && outside(bar.Close)) {
                HealthFinding finding = barFinding(b, bar, HealthCheck::CloseOutsideRange);
                finding.Detail = "close " + Price(bar.Close) + " is outside the range " + Price(bar.Low) +
                                 " to " + Price(bar.High);
                Emit(std::move(finding));
            }
            if (Wanted(HealthCheck::NonPositivePrice)) {
                std::vector<std::string> prices;
                // Not above zero, and not a number either.
                auto test = [&](bool has, float value, const char* name) {
                    if (has && !(value > 0.0F)) {
                        prices.push_back(std::string(name) + " " + Price(value));
                    }
                };
                test(hasOpen, bar.Open, "open");
                test(hasHigh, bar.High, "high");
                test(hasLow, bar.Low, "low");
                test(hasClose, bar.Close, "close");
                if (!prices.empty()) {
                    HealthFinding finding = barFinding(b, bar, HealthCheck::NonPositivePrice);
                    finding.Detail = "price not above zero: " + Joined(prices, ", ");
                    Emit(std::move(finding));
                }
            }
            if (Wanted(HealthCheck::NegativeVolume)) {
                std::vector<std::string> amounts;
                if (hasVolume && bar.Volume < 0.0F) {
                    amounts.push_back("volume " + Amount(bar.Volume));
                }
                if (hasInterest && bar.OpenInterest < 0.0F) {
                    amounts.push_back("open interest " + Amount(bar.OpenInterest));
                }
                if (!amounts.empty()) {
                    HealthFinding finding = barFinding(b, bar, HealthCheck::NegativeVolume);
                    finding.Detail = "below zero: " + Joined(amounts, ", ");
                    Emit(std::move(finding));
                }
            }
            if (hasClose && b > 0 && b + 1 < bars && Wanted(HealthCheck::Spike)) {
                const double close = bar.Close;
                const double low = std::min<double>(before.Close, after.Close);
                const double high = std::max<double>(before.Close, after.Close);
                if (low > 0.0 && close > 0.0 && high <= factor * low &&
                    (close > factor * high || close * factor < low)) {
                    HealthFinding finding = barFinding(b, bar, HealthCheck::Spike);
                    finding.Detail = "close " + Price(bar.Close) + " is more than " + Format("%g", factor) +
                                     " times away from " + Price(before.Close) + " before and " +
                                     Price(after.Close) + " after";
                    Emit(std::move(finding));
                }
            }
        }
        if (dated && bars > 0 && Wanted(HealthCheck::IndexDates)) {
            const BarValues first = decode(0);
            const BarValues last = decode(bars - 1);
            CheckIndexDates(i, first.Date, last.Date, [&](bool isFirst) {
                return isFirst ? barFinding(0, first, HealthCheck::IndexDates)
                               : barFinding(bars - 1, last, HealthCheck::IndexDates);
            });
        }
    }

    // The dates of every index that lists the security against its first and last bar; barFinding
    // makes the finding of the first (true) or last bar, only once an index disagrees.
    template <typename BarFinding>
    void CheckIndexDates(std::size_t i, float first, float last, const BarFinding& barFinding) {
        const qfile::SecurityEntry& security = m_index.Securities[i];
        auto report = [&](qfile::SecurityIndex which, bool isFirst, const std::string& indexDate) {
            const float date = isFirst ? first : last;
            // A bar whose date is no date is a fault of the bar; no index date would be right.
            if (!FindingFileDate(date)) {
                return;
            }
            const char* end = isFirst ? "first" : "last";
            HealthFinding finding = barFinding(isFirst);
            finding.Index = which;
            finding.Detail = std::string(qfile::IndexFileName(which)) + "'s " + end + " date " + indexDate +
                             ", the " + end + " bar's " + DateText(date);
            finding.Repairable = true;
            Emit(std::move(finding));
        };
        if (security.Index == qfile::SecurityIndex::Master) {
            if (security.Entry.FirstDate != first) {
                report(qfile::SecurityIndex::Master, true, DateText(security.Entry.FirstDate));
            }
            if (security.Entry.LastDate != last) {
                report(qfile::SecurityIndex::Master, false, DateText(security.Entry.LastDate));
            }
        }
        // The dates alone are read of the index records: a record is decoded whole only for a finding.
        if (const std::uint8_t* record = EmasterRecordBytes(security.EmasterRecord)) {
            const float held[2] = {
                std::bit_cast<float>(qfile::LoadU32Le(record + qfile::EmasterFirstDateOffset)),
                std::bit_cast<float>(qfile::LoadU32Le(record + qfile::EmasterLastDateOffset))};
            if (held[0] != first) {
                report(qfile::SecurityIndex::Emaster, true, DateText(held[0]));
            }
            if (held[1] != last) {
                report(qfile::SecurityIndex::Emaster, false, DateText(held[1]));
            }
        }
        if (security.Index == qfile::SecurityIndex::Xmaster) {
            if (const std::uint8_t* record = XmasterRecordBytes(security.Record)) {
                const auto held0 =
                    static_cast<std::int32_t>(qfile::LoadU32Le(record + qfile::XmasterFirstDateOffset));
                const auto held1 =
                    static_cast<std::int32_t>(qfile::LoadU32Le(record + qfile::XmasterLastDateOffset));
                if (held0 != qfile::YyyymmddFromFileDate(first)) {
                    report(qfile::SecurityIndex::Xmaster, true, XmasterDateText(held0));
                }
                if (held1 != qfile::YyyymmddFromFileDate(last)) {
                    report(qfile::SecurityIndex::Xmaster, false, XmasterDateText(held1));
                }
            }
        }
    }

    void CheckOrphans() {
        if (!Wanted(HealthCheck::OrphanDataFile)) {
            return;
        }
        std::vector<std::pair<std::uint32_t, std::string>> orphans;
        for (const auto& [lower, files] : m_files.Files()) {
            const std::optional<std::uint32_t> number = DataFileNumber(lower);
            if (!number) {
                continue;
            }
            for (const DirectoryListing::File& file : files) {
                if (!file.Read) {
                    orphans.emplace_back(*number, file.Name);
                }
            }
        }
        std::sort(orphans.begin(), orphans.end());
        for (const auto& [number, name] : orphans) {
            HealthFinding finding;
            finding.Check = HealthCheck::OrphanDataFile;
            finding.FileNumber = number <= 65535 ? static_cast<std::uint16_t>(number) : 0;
            finding.Key = name;
            finding.Detail = "no index lists " + name;
            if (EmasterListsOnly(number)) {
                finding.Detail +=
                    "; EMASTER lists file number " + std::to_string(number) + ", MASTER does not";
            }
            Emit(std::move(finding));
        }
    }

    // EMASTER has a record of the number though the portfolio's list, made from MASTER, does not.
    bool EmasterListsOnly(std::uint32_t number) const {
        if (!m_index.MasterUsed || number > 255) {
            return false;
        }
        for (const qfile::SecurityEntry& security : m_index.Securities) {
            if (IsSecurity(security) && security.FileNumber() == number) {
                return false;
            }
        }
        const std::size_t records = m_emaster.size() / qfile::EmasterRecordSize;
        for (std::size_t r = 1; r < records; ++r) {
            if (m_emaster[r * qfile::EmasterRecordSize + 2] == number) {
                return true;
            }
        }
        return false;
    }

    std::string m_directory;
    const HealthCheckOptions& m_options;
    HealthCheckObserver& m_observer;
    HealthCheckResult& m_result;
    DirectoryListing m_files;
    qfile::PortfolioIndex m_index;
    std::vector<std::string> m_keys;
    std::vector<std::uint8_t> m_emaster;
    std::vector<std::uint8_t> m_xmaster;
    std::vector<std::uint8_t> m_data;                          // the data file of the security being checked
    std::int64_t m_dataSize = 0;                               // the whole size of that file
    std::unordered_map<std::string, std::uint16_t> m_symbols;  // lower-case symbol -> first file number
};

class Collector : public HealthCheckObserver {
  public:
    explicit Collector(std::vector<HealthFinding>& findings) : m_findings(findings) {}
    void FindingFound(const HealthFinding& finding) override { m_findings.push_back(finding); }

  private:
    std::vector<HealthFinding>& m_findings;
};

}  // namespace

HealthCheckResult CheckPortfolioHealth(std::string_view directory, const HealthCheckOptions& options,
                                       HealthCheckObserver& observer) {
    HealthCheckResult result;
    DirectoryChecker checker(qfile::WithTrailingSlash(directory), options, observer, result);
    checker.Run();
    return result;
}

CollectedHealthCheck CollectPortfolioHealth(std::string_view directory, const HealthCheckOptions& options) {
    CollectedHealthCheck collected;
    Collector collector(collected.Findings);
    collected.Result = CheckPortfolioHealth(directory, options, collector);
    return collected;
}

}  // namespace editing
