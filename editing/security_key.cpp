#include "editing/security_key.h"

#include "qfile/file_names.h"

namespace editing {
namespace {

bool LookupFindsRow(std::string_view portfolioDirectory, const std::string& key,
                    const qfile::MasterEntry& row) {
    if (key.empty()) {
        return false;
    }
    qfile::MasterEntry found;
    std::string foundDirectory;
    if (qfile::Failed(qfile::FindMasterEntry(portfolioDirectory, key, found, foundDirectory))) {
        return false;
    }
    return found.FileNumber == row.FileNumber &&
           foundDirectory == qfile::WithTrailingSlash(portfolioDirectory);
}

}  // namespace

std::string EntrySymbolText(const qfile::MasterEntry& entry) {
    std::string text;
    for (char c : entry.DataServiceUse) {
        const auto code = static_cast<unsigned char>(c);
        if (code <= 32 || code >= 128) {
            break;
        }
        text.push_back(c);
    }
    return text;
}

std::optional<std::string> ChooseSecurityKey(std::string_view portfolioDirectory,
                                             const qfile::MasterEntry& row) {
    std::string symbol = EntrySymbolText(row);
    if (LookupFindsRow(portfolioDirectory, symbol, row)) {
        return symbol;
    }
    std::string name = qfile::EntryIssueName(row);
    if (LookupFindsRow(portfolioDirectory, name, row)) {
        return name;
    }
    return std::nullopt;
}

}  // namespace editing
