/*
 * Turns a portfolio's index files into rows for the symbols list. ReadMasterSymbols decodes one
 * MASTER file itself and gives either the full number of rows wanted or none, while
 * ReadPortfolioSymbols takes the merged list from qfile and passes on its warnings.
 * HasExtendedIndexes tells which of the two suits a directory. Both make symbols and names with
 * the same text helpers and take at most kMaxSymbols entries of MASTER.
 */
#include "browser/master_symbols.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "qfile/file_names.h"

namespace browser {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string SymbolText(const std::array<char, 16>& dataServiceUse) {
    std::string symbol;
    for (const char c : dataServiceUse) {
        // Without the cast, bytes of 128 and above would be negative where char is signed and
        // would end the symbol.
        if (static_cast<unsigned char>(c) < 32) break;
        symbol.push_back(c);
    }
    const std::size_t first = symbol.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return symbol.substr(first, symbol.find_last_not_of(' ') - first + 1);
}

std::string NameText(const std::array<char, 16>& issueName) {
    // A field filled to its 16th byte has no NUL; find then returns the end and the whole field is
    // taken.
    const auto nul = std::find(issueName.begin(), issueName.end(), '\0');
    return std::string(issueName.begin(), nul);
}

MasterSymbols ReadMasterSymbols(const std::string& masterPath) {
    MasterSymbols result;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(masterPath.c_str(), "rb"));
    if (!file) return result;

    std::array<std::uint8_t, qfile::MasterRecordSize> record{};
    if (std::fread(record.data(), 1, record.size(), file.get()) != record.size()) {
        result.Outcome = SymbolsRead::ReadFailed;
        return result;
    }
    result.EntryCount = qfile::DecodeMasterHeader(record.data()).EntryCount;
    // The count is signed: 300 gives 255 here, while -1 stays -1, so the loop reads nothing and
    // the check after it fails the read.
    const int wanted = std::min<int>(result.EntryCount, kMaxSymbols);
    while (static_cast<int>(result.Rows.size()) < wanted &&
           std::fread(record.data(), 1, record.size(), file.get()) == record.size()) {
        SymbolRow row;
        row.Entry = qfile::DecodeMasterEntry(record.data());
        row.Symbol = SymbolText(row.Entry.DataServiceUse);
        row.Name = NameText(row.Entry.IssueName);
        row.Security.Index = qfile::SecurityIndex::Master;
        // Rows does not hold this row yet, so the first entry gets record 1, the header being read
        // before it.
        row.Security.Record = static_cast<std::int32_t>(result.Rows.size()) + 1;
        row.Security.Entry = row.Entry;
        result.Rows.push_back(std::move(row));
    }
    if (wanted < 0 || static_cast<int>(result.Rows.size()) != wanted) {
        result.Outcome = SymbolsRead::ReadFailed;
        // A file cut short shows no rows at all rather than a partial list; EntryCount keeps the
        // header's value.
        result.Rows.clear();
        return result;
    }
    result.Outcome = SymbolsRead::Ok;
    return result;
}

PortfolioSymbols ReadPortfolioSymbols(const std::string& directory) {
    PortfolioSymbols result;
    qfile::PortfolioIndex index;
    const qfile::QfStatus status = qfile::ReadPortfolioIndex(directory, index);
    result.Warnings = index.Warnings;
    // Any other status goes on as Ok with the securities the index holds; the warnings are copied
    // before this return, so they survive it.
    if (status == qfile::QfStatus::FileNotFound) {
        return result;
    }
    result.Outcome = SymbolsRead::Ok;
    result.MasterEntryCount = index.MasterUsed ? index.MasterEntryCount : 0;
    int masterRows = 0;
    for (const qfile::SecurityEntry& security : index.Securities) {
        // A MASTER of more entries than the tables hold shows its first ones, as it always did.
        if (security.Index == qfile::SecurityIndex::Master && ++masterRows > kMaxSymbols) {
            // Goes on instead of stopping, since securities of another index may follow and do not
            // count towards the limit.
            continue;
        }
        SymbolRow row;
        row.Entry = security.Entry;
        row.Symbol = SymbolText(security.Entry.DataServiceUse);
        row.Name = security.LongName.empty() && security.Index == qfile::SecurityIndex::Master
                       ? NameText(security.Entry.IssueName)
                       : security.ListName();
        row.Security = security;
        result.Rows.push_back(std::move(row));
    }
    return result;
}

bool HasExtendedIndexes(const std::string& directory) {
    return qfile::FindFileNoCase(directory, "EMASTER").has_value() ||
           qfile::FindFileNoCase(directory, "XMASTER").has_value();
}

}  // namespace browser
