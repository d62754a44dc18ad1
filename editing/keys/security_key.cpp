/*
 * Finds the key text that leads a lookup back to one given row, trying the symbol text, then the
 * name, then the file number. ChooseSecurityKey runs the real lookup for each candidate.
 * ChooseSecurityKeys answers for a whole list from one read of the MASTER, indexed by
 * FirstMatches, and falls back to ChooseSecurityKey where those entries cannot tell. The two have
 * to agree, so a change to the order or tests of one belongs in the other too.
 */
#include "editing/keys/security_key.h"

#include <limits>
#include <unordered_map>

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
    // A successful lookup is not enough: it may have landed on another security sharing the key,
    // or in another directory.
    return found.Index == row.Index && found.FileNumber() == row.FileNumber() &&
           foundDirectory == qfile::WithTrailingSlash(portfolioDirectory);
}

// Folds A to Z only, so the result does not depend on the locale and other bytes stay as they are.
std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// The security entries of a MASTER in file order, and where each one-word key first matches: by name
// (the trimmed issue name) or by symbol (its first word).
class FirstMatches {
  public:
    // emplace keeps the value stored first, and entries come in file order, so each key maps to
    // its lowest position. "BRK A" at 3 and "BRK B" at 4 both give "brk", which stays at 3.
    explicit FirstMatches(std::vector<qfile::MasterEntry> entries) : m_entries(std::move(entries)) {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            const qfile::MasterEntry& entry = m_entries[i];
            if (qfile::IsSubdirectoryEntry(entry)) {
                continue;
            }
            m_byName.emplace(LowerAscii(qfile::EntryIssueName(entry)), i);
            std::string_view symbol(entry.DataServiceUse.data(), entry.DataServiceUse.size());
            // The field has a fixed size and may hold no NUL; find then gives npos and the whole
            // field is kept.
            symbol = symbol.substr(0, symbol.find('\0'));
            m_bySymbol.emplace(LowerAscii(symbol.substr(0, symbol.find(' '))), i);
        }
    }

    // The first security entry key matches, as the MASTER walk's scan of this MASTER finds it.
    const qfile::MasterEntry* First(const std::string& key) const {
        if (key.empty()) {
            return nullptr;
        }
        // The symbol map knows first words only, so a key with a blank is put to EntryMatchesKey
        // entry by entry.
        if (key.find(' ') != std::string::npos) {
            for (const qfile::MasterEntry& entry : m_entries) {
                if (!qfile::IsSubdirectoryEntry(entry) && qfile::EntryMatchesKey(entry, key)) {
                    return &entry;
                }
            }
            return nullptr;
        }
        const std::string lower = LowerAscii(key);
        // The maximum stands for "not found" and fails the range test below. A scan in file order
        // would stop at the lower position, so a name match at 7 and a symbol match at 2 give 2.
        std::size_t first = std::numeric_limits<std::size_t>::max();
        for (const auto* map : {&m_byName, &m_bySymbol}) {
            if (const auto found = map->find(lower); found != map->end()) {
                first = std::min(first, found->second);
            }
        }
        return first < m_entries.size() ? &m_entries[first] : nullptr;
    }

  private:
    std::vector<qfile::MasterEntry> m_entries;
    std::unordered_map<std::string, std::size_t> m_byName;    // the first entry of each name
    std::unordered_map<std::string, std::size_t> m_bySymbol;  // of each symbol's first word
};

}  // namespace

std::vector<std::optional<std::string>> ChooseSecurityKeys(std::string_view portfolioDirectory,
                                                           const std::vector<qfile::SecurityEntry>& rows) {
    std::vector<std::optional<std::string>> keys(rows.size());
    qfile::MasterFile master;
    const std::optional<std::string> path = qfile::FindMasterFile(portfolioDirectory);
    if (!path || qfile::Failed(qfile::ReadMasterFile(*path, master))) {
        // Without a readable MASTER no key matches, and rows with a symbol text or name go to
        // ChooseSecurityKey one by one.
        master.Entries.clear();
    }
    const FirstMatches matches(std::move(master.Entries));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const qfile::SecurityEntry& row = rows[i];
        if (row.IsSubdirectory()) {
            continue;
        }
        const bool fromMaster = row.Index == qfile::SecurityIndex::Master;
        bool decided = true;
        for (std::string key :
             {EntrySymbolText(row.Entry), fromMaster ? qfile::EntryIssueName(row.Entry) : row.Name}) {
            if (key.empty()) {
                continue;
            }
            const qfile::MasterEntry* found = qfile::FileNumberKey(key) ? nullptr : matches.First(key);
            if (found == nullptr) {
                // The lookup goes on past this MASTER (or takes "@N" as a file number): only the lookup
                // itself can tell.
                decided = false;
                break;
            }
            // The first match settles this key. If it belongs to another row, or this row is not
            // listed in MASTER, the key would open the wrong security and the next one is tried.
            if (fromMaster && found->FileNumber == row.FileNumber()) {
                keys[i] = std::move(key);
                break;
            }
        }
        if (!decided) {
            keys[i] = ChooseSecurityKey(portfolioDirectory, row);
        } else if (!keys[i] && row.FileNumber() != 0) {
            keys[i] = qfile::FileNumberKeyText(row.FileNumber());
        }
    }
    return keys;
}

// The cast to unsigned matters where char is signed, since bytes from 128 up would otherwise be
// negative. "BRK A" gives "BRK", and a field starting with a blank gives an empty text.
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
    if (row.FileNumber() == 0) {
        return std::nullopt;
    }
    return qfile::FileNumberKeyText(row.FileNumber());
}

std::optional<std::string> ChooseSecurityKey(std::string_view portfolioDirectory,
                                             const qfile::MasterEntry& row) {
    // Name can stay empty, because for the Master index ChooseSecurityKey takes the name from
    // Entry.
    qfile::SecurityEntry security;
    security.Index = qfile::SecurityIndex::Master;
    security.Entry = row;
    return ChooseSecurityKey(portfolioDirectory, security);
}

}  // namespace editing
