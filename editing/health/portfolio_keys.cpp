/*
 * Picks, for each security of a list, a text that leads back to that security: its symbol if
 * possible, then its name, then its file number. FirstMatch hashes the list by lower-case name
 * once and by symbol on demand, so a candidate key is resolved by lookup instead of a scan.
 * ChoosePortfolioKeys asks it which entry a candidate names first and keeps the candidate when
 * that is the entry in hand. Sub-directory entries take no part: they match no key and get none.
 */
#include "editing/health/portfolio_keys.h"

#include <map>
#include <unordered_map>

#include "editing/keys/security_key.h"
#include "qfile/master_directory.h"

namespace editing {
namespace {

// Folds ASCII letters alone and ignores the locale; bytes of accented letters pass through as they
// are.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

std::size_t Spaces(std::string_view text) {
    std::size_t spaces = 0;
    for (char c : text) {
        spaces += c == ' ' ? 1 : 0;
    }
    return spaces;
}

// The name and symbol a key is compared with, as NameOrSymbolMatchesKey takes them.
std::string MatchedName(const qfile::SecurityEntry& security) {
    return security.Index == qfile::SecurityIndex::Master ? qfile::EntryIssueName(security.Entry)
                                                          : security.Name;
}

std::string MatchedSymbol(const qfile::SecurityEntry& security) {
    if (security.Index != qfile::SecurityIndex::Master) {
        return security.Symbol;
    }
    const auto& field = security.Entry.DataServiceUse;
    std::string symbol(field.data(), field.size());
    // With no NUL in the field, find gives npos and the full width is kept.
    return symbol.substr(0, symbol.find('\0'));
}

// The symbol up to its (words)-th space: what a key with words - 1 spaces is compared with.
std::string SymbolWords(std::string_view symbol, std::size_t words) {
    // words must be at least 1. For "AA B CD" and 2 words the second space is at position 4, so
    // the result is "AA B"; a symbol with fewer spaces comes back whole.
    std::size_t seen = 0;
    std::size_t end = 0;
    for (; end < symbol.size(); ++end) {
        if (symbol[end] == ' ' && ++seen == words) {
            break;
        }
    }
    return std::string(symbol.substr(0, end));
}

// For each key text (lower case), the first security of the list that it names.
class FirstMatch {
  public:
    explicit FirstMatch(const qfile::PortfolioIndex& index) : m_index(index) {
        for (std::size_t i = 0; i < index.Securities.size(); ++i) {
            if (index.Securities[i].IsSubdirectory()) {
                continue;
            }
            m_byName.emplace(Lower(MatchedName(index.Securities[i])), i);
        }
    }

    // The list position of the first security key names; npos for none.
    std::size_t Find(const std::string& key) {
        // An empty key would otherwise match an entry whose name or symbol is empty.
        if (key.empty()) {
            return npos;
        }
        const std::string lower = Lower(key);
        std::size_t first = npos;
        if (const auto found = m_byName.find(lower); found != m_byName.end()) {
            first = found->second;
        }
        // A symbol need only agree in as many words as the key has: "AA B" has one space, so it is
        // looked up among symbols cut to two words. The lower position of the name match and the
        // symbol match wins.
        const auto& bySymbol = SymbolTable(Spaces(key) + 1);
        if (const auto found = bySymbol.find(lower); found != bySymbol.end() && found->second < first) {
            first = found->second;
        }
        return first;
    }

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  private:
    const std::unordered_map<std::string, std::size_t>& SymbolTable(std::size_t words) {
        // A table is built at the first key with that word count and reused afterwards; entries of
        // a std::map stay put, so the returned reference outlives later additions.
        auto [table, made] = m_bySymbol.try_emplace(words);
        if (made) {
            for (std::size_t i = 0; i < m_index.Securities.size(); ++i) {
                if (m_index.Securities[i].IsSubdirectory()) {
                    continue;
                }
                table->second.emplace(Lower(SymbolWords(MatchedSymbol(m_index.Securities[i]), words)), i);
            }
        }
        return table->second;
    }

    // Held by reference, so the index must outlive this object and keep its list unchanged.
    const qfile::PortfolioIndex& m_index;
    // emplace keeps the first position of each text.
    std::unordered_map<std::string, std::size_t> m_byName;
    std::map<std::size_t, std::unordered_map<std::string, std::size_t>> m_bySymbol;
};

}  // namespace

std::vector<std::string> ChoosePortfolioKeys(const qfile::PortfolioIndex& index) {
    FirstMatch firstMatch(index);
    std::vector<std::string> keys(index.Securities.size());
    for (std::size_t i = 0; i < index.Securities.size(); ++i) {
        const qfile::SecurityEntry& security = index.Securities[i];
        if (security.IsSubdirectory()) {
            continue;
        }
        // Compares file number and index kind, not list positions, so an earlier entry for the
        // same file also counts.
        auto opensThis = [&](const std::string& key) {
            const std::size_t first = firstMatch.Find(key);
            return first != FirstMatch::npos &&
                   index.Securities[first].FileNumber() == security.FileNumber() &&
                   index.Securities[first].Index == security.Index;
        };
        const std::string symbol = EntrySymbolText(security.Entry);
        const std::string name = MatchedName(security);
        if (opensThis(symbol)) {
            keys[i] = symbol;
        } else if (opensThis(name)) {
            keys[i] = name;
        } else {
            // The last resort is not checked against the list.
            keys[i] = qfile::FileNumberKeyText(security.FileNumber());
        }
    }
    return keys;
}

}  // namespace editing
