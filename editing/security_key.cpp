/*
 * Chooses the key that opens a given row by trying candidates in the real lookup and keeping the
 * first that leads back to that row. The symbol text is tried first, then the name; the file
 * number is the last resort and is taken without a lookup.
 */
#include "editing/security_key.h"

#include "qfile/file_names.h"

namespace editing {
namespace {

bool LookupFindsRow(std::string_view portfolioDirectory, const std::string& key,
                    const qfile::SecurityEntry& row) {
    if (key.empty()) {
        return false;
    }
    qfile::SecurityEntry found;
    std::string foundDirectory;
    if (qfile::Failed(qfile::FindSecurity(portfolioDirectory, key, found, foundDirectory))) {
        return false;
    }
    // A shared key may find another row, or one in a different directory, so index, file number
    // and directory must all agree.
    return found.Index == row.Index && found.FileNumber() == row.FileNumber() &&
           foundDirectory == qfile::WithTrailingSlash(portfolioDirectory);
}

}  // namespace

std::string EntrySymbolText(const qfile::MasterEntry& entry) {
    std::string text;
    for (char c : entry.DataServiceUse) {
        const auto code = static_cast<unsigned char>(c);
        // Stops at the first blank, control or non-ASCII byte: "BRK A" gives "BRK", and a leading
        // blank gives an empty text, which is never accepted as a key.
        if (code <= 32 || code >= 128) {
            break;
        }
        text.push_back(c);
    }
    return text;
}

std::optional<std::string> ChooseSecurityKey(std::string_view portfolioDirectory,
                                             const qfile::SecurityEntry& row) {
    if (row.IsSubdirectory()) {
        return std::nullopt;
    }
    std::string symbol = EntrySymbolText(row.Entry);
    if (LookupFindsRow(portfolioDirectory, symbol, row)) {
        return symbol;
    }
    std::string name =
        row.Index == qfile::SecurityIndex::Master ? qfile::EntryIssueName(row.Entry) : row.Name;
    if (LookupFindsRow(portfolioDirectory, name, row)) {
        return name;
    }
    // File number 0 cannot serve as a key, so such a row has none.
    if (row.FileNumber() == 0) {
        return std::nullopt;
    }
    return qfile::FileNumberKeyText(row.FileNumber());
}

std::optional<std::string> ChooseSecurityKey(std::string_view portfolioDirectory,
                                             const qfile::MasterEntry& row) {
    // Name can stay unset, since for a Master row the name is taken from Entry.
    qfile::SecurityEntry security;
    security.Index = qfile::SecurityIndex::Master;
    security.Entry = row;
    return ChooseSecurityKey(portfolioDirectory, security);
}

}  // namespace editing
