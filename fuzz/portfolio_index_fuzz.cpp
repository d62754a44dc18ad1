// A portfolio's three indexes together: MASTER, EMASTER and XMASTER as given, and one data file. The
// combined list must be what an independent reading of the bytes calls for, every warning must name
// one of the files, every listed number must be reachable by "@N", a key must find only a security it
// names, and reading the found security must stay within its data file.
//
// Input chunks: MASTER, EMASTER and XMASTER bytes; a data file's bytes; a key; a flags chunk:
//   0x01 no MASTER   0x02 no EMASTER   0x04 no XMASTER   0x08 lower-case names
// The data file is written as F<n>.DAT of the first MASTER or EMASTER security listed and as F<n>.MWD
// of the first XMASTER one.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "qfile/data_file.h"
#include "qfile/file_names.h"
#include "qfile/portfolio_index.h"
#include "qfile/quote_series.h"

namespace fs = std::filesystem;

namespace {

// The bits combine freely and bits outside these four are ignored. Three of them say what is
// absent, so a flags byte of 0 means all three indexes are written, in upper-case names.
enum Flags : std::uint8_t {
    NoMaster = 0x01,
    NoEmaster = 0x02,
    NoXmaster = 0x04,
    LowerCase = 0x08,
};

// Low byte first: the bytes 0x34 0x12 give 0x1234. The caller must have checked that both bytes
// exist.
std::uint32_t U16(const std::uint8_t* at) {
    return at[0] | (at[1] << 8);
}

// Text of a field up to its first NUL, trailing blanks (and NULs) removed.
std::string Text(const std::uint8_t* field, std::size_t width) {
    std::size_t length = 0;
    // The width is tested before the byte, so a field without any NUL is not read past its end.
    while (length < width && field[length] != 0) {
        ++length;
    }
    std::string text(reinterpret_cast<const char*>(field), length);
    // No NUL can be left here, because the loop above stopped at the first one. A field "AB  "
    // gives "AB" and a field of blanks gives an empty text.
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// The records an index's header count and size allow: records 1..n.
std::size_t Records(std::span<const std::uint8_t> file, std::size_t count, std::size_t size) {
    // A partial record at the end does not count, and record 0 is the header. With 53-byte
    // records, 200 bytes hold 3 whole records and so at most 2 entries, whatever the header
    // claims. The test of whole keeps 0 - 1 from wrapping to a huge count.
    const std::size_t whole = file.size() / size;
    return std::min(count, whole > 0 ? whole - 1 : 0);
}

// The two counts do not mean the same: MasterEntries takes in each record, even sub-directories,
// zero numbers and duplicates, while EmasterEntries and XmasterNumbers take only non-zero numbers
// not listed before.
struct Expected {
    std::size_t MasterEntries = 0;
    bool MasterUsed = false;
    std::size_t EmasterEntries = 0;  // EMASTER standing in for MASTER
    std::vector<std::uint16_t> XmasterNumbers;
};

// Works from the raw bytes, without the reader under test. The three parts must run in this order
// because they share the set of listed numbers: a number belongs to the first index that lists it,
// and later ones skip it.
Expected Expect(std::span<const std::uint8_t> master, std::span<const std::uint8_t> emaster,
                std::span<const std::uint8_t> xmaster, bool haveMaster, bool haveEmaster, bool haveXmaster) {
    Expected expected;
    std::set<std::uint16_t> listed;
    // A header is enough for MASTER to count as used. One with a count of 0 gives no entries and
    // still shuts out EMASTER, while one of 52 bytes leaves EMASTER to stand in.
    if (haveMaster && master.size() >= 53) {
        // The count as 16 unsigned bits: a negative one claims more records than any file holds.
        const std::size_t count = U16(master.data());
        {
            expected.MasterUsed = true;
            expected.MasterEntries = Records(master, count, 53);
            for (std::size_t r = 1; r <= expected.MasterEntries; ++r) {
                const std::uint8_t* entry = master.data() + r * 53;
                // Sub-directory entries and zero numbers are counted above but do not claim a
                // number, so XMASTER may still list a security whose number stands only in such an
                // entry.
                if (entry[0] != 0 && !fuzzing::SubdirectoryOf(entry)) {
                    listed.insert(entry[0]);
                }
            }
        }
    }
    if (!expected.MasterUsed && haveEmaster && emaster.size() >= 192) {
        const std::size_t n = Records(emaster, U16(emaster.data()), 192);
        for (std::size_t r = 1; r <= n; ++r) {
            const std::uint8_t number = emaster[r * 192 + 2];
            // The insert fails for a number already seen, so only its first record counts: records
            // numbered 5, 5, 0 and 7 add 2 entries.
            if (number != 0 && listed.insert(number).second) {
                ++expected.EmasterEntries;
            }
        }
    }
    static constexpr std::uint8_t Magic[] = {0x5D, 0xFE, 0x58, 0x4D};
    // The size is tested first, so the four compared bytes and the count at offset 10 lie within
    // the buffer. Other leading bytes mean that XMASTER adds nothing.
    if (haveXmaster && xmaster.size() >= 150 && std::memcmp(xmaster.data(), Magic, 4) == 0) {
        const std::size_t n = Records(xmaster, U16(xmaster.data() + 10), 150);
        for (std::size_t r = 1; r <= n; ++r) {
            // Numbers here are 16 bits wide and can exceed 255, unlike the single-byte ones of the
            // other two indexes.
            const auto number = static_cast<std::uint16_t>(U16(xmaster.data() + r * 150 + 65));
            if (number != 0 && listed.insert(number).second) {
                expected.XmasterNumbers.push_back(number);
            }
        }
    }
    return expected;
}

// Reads with a count of 0 first to learn TotalBars, then reads slices of 64, the capacity
// allocated. The closing search by date has its result dropped: it is run only to see that it gets
// through the same bytes.
void CheckRead(const std::string& directory, const std::string& key) {
    qfile::QuoteSeries series;
    fuzzing::Check(qfile::AllocateSeries(series, 64) == qfile::QfStatus::Success, "AllocateSeries failed");
    qfile::QfStatus status = qfile::ReadSeries(series, directory, key, 0, 0);
    // Failing here is a valid outcome, since the data file holds arbitrary bytes or may not exist
    // for this key. Once this read succeeds, the slices below have to succeed too.
    if (qfile::Failed(status)) {
        return;
    }
    const std::int32_t total = series.TotalBars;
    fuzzing::Check(total >= 0 && total <= 65534, "a bar count no data file can hold");
    // At most four slices are read, from 0, 64, 128 and 192. A total of 100 bars gives the starts
    // 0 and 64, and the second slice can then hold fewer bars than asked for.
    for (std::int32_t start = 0; start < total && start < 256; start += 64) {
        status = qfile::ReadSeries(series, directory, key, start, 64);
        fuzzing::Check(!qfile::Failed(status), "a slice within the bars could not be read");
        fuzzing::Check(series.Count >= 0 && series.Count <= 64, "a slice larger than asked for");
    }
    (void)qfile::FindBarByDate(directory, key, 12345, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::ScratchDir scratch;
    fuzzing::ChunkReader input(data, size);
    // The order of these calls is the input format. Moving one would give every saved input
    // another meaning.
    const std::span<const std::uint8_t> master = input.Next();
    const std::span<const std::uint8_t> emaster = input.Next();
    const std::span<const std::uint8_t> xmaster = input.Next();
    const std::span<const std::uint8_t> dataFile = input.Next();
    const std::string key = input.NextText();
    const std::span<const std::uint8_t> flagChunk = input.Next();
    // An input that ends early has no flags byte and is run as if it were 0.
    const std::uint8_t flags = flagChunk.empty() ? 0 : flagChunk[0];
    const bool lower = (flags & LowerCase) != 0;

    const fs::path& directory = scratch.Fresh();
    const std::string directoryText = fuzzing::DirectoryText(directory);
    // Changes only the letters A to Z, independent of the locale, so "F12.DAT" becomes "f12.dat".
    // The text is taken by value and the caller's copy stays as it was.
    auto name = [lower](std::string upper) {
        if (lower) {
            std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
                return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            });
        }
        return upper;
    };
    const bool haveMaster = (flags & NoMaster) == 0;
    const bool haveEmaster = (flags & NoEmaster) == 0;
    const bool haveXmaster = (flags & NoXmaster) == 0;
    if (haveMaster) {
        fuzzing::WriteBytes(directory / name("MASTER"), master);
    }
    if (haveEmaster) {
        fuzzing::WriteBytes(directory / name("EMASTER"), emaster);
    }
    if (haveXmaster) {
        fuzzing::WriteBytes(directory / name("XMASTER"), xmaster);
    }

    qfile::PortfolioIndex index;
    const qfile::QfStatus status = qfile::ReadPortfolioIndex(directoryText, index);
    // The expectation is worked out from the chunks in memory, not from the files written, so both
    // readings start from the same bytes but share no parsing.
    const Expected expected = Expect(master, emaster, xmaster, haveMaster, haveEmaster, haveXmaster);
    if (!haveMaster && !haveEmaster && !haveXmaster) {
        fuzzing::Check(status == qfile::QfStatus::FileNotFound, "no index, yet not FileNotFound");
    }
    // This holds one way only: success with an empty list is allowed, a failure with entries is
    // not.
    fuzzing::Check(status == qfile::QfStatus::Success || index.Securities.empty(),
                   "securities listed although no index was read");
    fuzzing::Check(index.MasterUsed == expected.MasterUsed, "MASTER used, or not, against its bytes");

    // The list, part by part.
    std::size_t masterEntries = 0;
    // These tallies also serve as the order check in the loop below, where a non-zero tally shows
    // which part of the list has already begun.
    std::size_t emasterEntries = 0;
    std::vector<std::uint16_t> xmasterNumbers;
    for (const qfile::SecurityEntry& security : index.Securities) {
        switch (security.Index) {
            case qfile::SecurityIndex::Master:
                // MASTER's entries must precede XMASTER's, and the list may not mix them with
                // EMASTER's, which appear only when MASTER was not used.
                fuzzing::Check(xmasterNumbers.empty() && emasterEntries == 0,
                               "MASTER's entries out of place");
                ++masterEntries;
                break;
            case qfile::SecurityIndex::Emaster:
                fuzzing::Check(xmasterNumbers.empty() && masterEntries == 0,
                               "EMASTER's entries out of place");
                ++emasterEntries;
                break;
            case qfile::SecurityIndex::Xmaster: {
                xmasterNumbers.push_back(security.FileNumber());
                const std::uint8_t* record = xmaster.data() + static_cast<std::size_t>(security.Record) * 150;
                // Record r fills the bytes from r * 150 up to (r + 1) * 150, so record 1 needs a
                // file of at least 300 bytes. Record 0 is the header and may not be listed. The
                // field comparisons below rely on this check.
                fuzzing::Check(security.Record >= 1 &&
                                   static_cast<std::size_t>(security.Record + 1) * 150 <= xmaster.size(),
                               "an XMASTER record outside the file");
                fuzzing::Check(security.Symbol == Text(record + 1, 14), "an XMASTER symbol read wrongly");
                fuzzing::Check(security.Name == Text(record + 16, 45), "an XMASTER name read wrongly");
                break;
            }
        }
        if (security.Index == qfile::SecurityIndex::Master && !security.LongName.empty()) {
            // The long name of the first EMASTER record of the number, whose symbol is MASTER's.
            const std::size_t n = Records(emaster, emaster.size() >= 2 ? U16(emaster.data()) : 0, 192);
            bool seen = false;
            for (std::size_t r = 1; r <= n && !seen; ++r) {
                const std::uint8_t* record = emaster.data() + r * 192;
                if (record[2] != security.FileNumber()) {
                    continue;
                }
                seen = true;
                fuzzing::Check(security.LongName == Text(record + 139, 53), "a long name of another record");
                // Both symbols are cut and trimmed by Text, so padding with blanks or NULs makes
                // no difference. Only the first record of the number is compared: a later one with
                // the right symbol does not excuse a mismatch.
                fuzzing::Check(
                    Text(record + 11, 14) ==
                        Text(reinterpret_cast<const std::uint8_t*>(security.Entry.DataServiceUse.data()), 14),
                    "a long name paired with another symbol");
            }
            fuzzing::Check(seen, "a long name from no EMASTER record");
        }
    }
    fuzzing::Check(masterEntries == expected.MasterEntries, "MASTER's entries miscounted");
    fuzzing::Check(emasterEntries == expected.EmasterEntries, "EMASTER's entries miscounted");
    // Comparing the vectors checks the order as well as the numbers.
    fuzzing::Check(xmasterNumbers == expected.XmasterNumbers,
                   "XMASTER's securities are not those its bytes list");
    for (const std::string& warning : index.Warnings) {
        // Searching backwards from position 0 is a prefix test. A path left empty is skipped, or
        // any warning beginning with ": " would count as named.
        const bool named = (!index.MasterPath.empty() && warning.rfind(index.MasterPath + ": ", 0) == 0) ||
                           (!index.EmasterPath.empty() && warning.rfind(index.EmasterPath + ": ", 0) == 0) ||
                           (!index.XmasterPath.empty() && warning.rfind(index.XmasterPath + ": ", 0) == 0);
        fuzzing::Check(named, "a warning that names no index file");
    }

    // The data file, as the first security of each kind would have it.
    bool wroteDat = false;
    bool wroteMwd = false;
    for (const qfile::SecurityEntry& security : index.Securities) {
        if (security.IsSubdirectory() || security.FileNumber() == 0) {
            continue;
        }
        const bool mwd = security.Index == qfile::SecurityIndex::Xmaster;
        // The two kinds are tracked apart, so at most one .DAT and one .MWD file are written, both
        // with the same bytes.
        if ((mwd && wroteMwd) || (!mwd && wroteDat)) {
            continue;
        }
        // A MASTER entry numbered 7 gives F7.DAT and an XMASTER one numbered 300 gives F300.MWD,
        // or f7.dat and f300.mwd with lower-case names.
        fuzzing::WriteBytes(
            directory / name("F" + std::to_string(security.FileNumber()) + (mwd ? ".MWD" : ".DAT")),
            dataFile);
        (mwd ? wroteMwd : wroteDat) = true;
    }

    // Every number listed is reached by "@N", and reaches the first security of that number.
    std::set<std::uint16_t> tried;
    for (const qfile::SecurityEntry& security : index.Securities) {
        // The order of the tests matters: sub-directories and zero numbers are dropped before they
        // take a place in the set. A repeated number fails the insert, so only its first entry is
        // compared, and from the 17th distinct number on nothing is looked up.
        if (security.IsSubdirectory() || security.FileNumber() == 0 ||
            !tried.insert(security.FileNumber()).second || tried.size() > 16) {
            continue;
        }
        const std::string numberKey = qfile::FileNumberKeyText(security.FileNumber());
        qfile::SecurityEntry found;
        std::string foundDirectory;
        // The index and the record are compared because the number alone would not reveal a wrong
        // pick: if records 2 and 5 both have number 7, "@7" must give record 2.
        fuzzing::Check(qfile::FindSecurity(directoryText, numberKey, found, foundDirectory) ==
                               qfile::QfStatus::Success &&
                           found.FileNumber() == security.FileNumber() && found.Index == security.Index &&
                           found.Record == security.Record && foundDirectory == directoryText,
                       "@N does not reach the security of number N");
        CheckRead(directoryText, numberKey);
    }

    // The key finds nothing, or a security it names.
    qfile::SecurityEntry found;
    std::string foundDirectory;
    const qfile::QfStatus lookup = qfile::FindSecurity(directoryText, key, found, foundDirectory);
    fuzzing::Check(lookup == qfile::QfStatus::Success || lookup == qfile::QfStatus::FileNotFound ||
                       lookup == qfile::QfStatus::FileRead,
                   "a lookup with an unexpected status");
    // In a directory without sub-directories the lookup finds the first security of the list the key
    // names: MASTER's entries first, then the rest, then a long name.
    if (!qfile::FileNumberKey(key) && lookup != qfile::QfStatus::FileRead) {
        const qfile::SecurityEntry* first = nullptr;
        // Pass 0 looks at MASTER's entries, pass 1 at the others and pass 2 at long names. A key
        // that is both an XMASTER symbol and the long name of a MASTER entry therefore finds the
        // XMASTER security.
        for (int pass = 0; pass < 3 && first == nullptr; ++pass) {
            for (const qfile::SecurityEntry& security : index.Securities) {
                const bool master = security.Index == qfile::SecurityIndex::Master;
                // Comparing (pass == 0) with master picks MASTER's entries in pass 0 and all
                // others in pass 1.
                const bool names = pass == 2
                                       ? !security.IsSubdirectory() && !security.LongName.empty() &&
                                             qfile::EqualsNoCase(security.LongName, key)
                                       : (pass == 0) == master && qfile::SecurityMatchesKey(security, key);
                if (names) {
                    first = &security;
                    break;
                }
            }
        }
        // Checked both ways: a match in the list must be found, and a find must have a match in
        // the list.
        fuzzing::Check((lookup == qfile::QfStatus::Success) == (first != nullptr),
                       "the lookup and the list disagree on whether the key names a security");
        if (first != nullptr) {
            fuzzing::Check(found.Index == first->Index && found.Record == first->Record &&
                               found.LongName == first->LongName,
                           "the lookup found another security than the list's first of the key");
        }
    }
    if (lookup == qfile::QfStatus::Success) {
        fuzzing::Check(foundDirectory == directoryText, "a security found outside the portfolio");
        // A number key is judged by the number alone, and any other key by the entry or its long
        // name. The number is dereferenced only after the key proved to be one.
        const bool named = qfile::FileNumberKey(key) ? found.FileNumber() == *qfile::FileNumberKey(key)
                                                     : qfile::SecurityMatchesKey(found, key) ||
                                                           qfile::EqualsNoCase(found.LongName, key);
        fuzzing::Check(named, "a key found a security it does not name");
        CheckRead(directoryText, key);
    }
    return 0;
}
