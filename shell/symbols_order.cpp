/*
 * Filters the securities and sorts what remains, working on row numbers so that the caller's lists
 * stay untouched. ClickHeading sets the order that the next ShownRows call applies.
 */
#include "shell/symbols_order.h"

#include <QCoreApplication>
#include <algorithm>
#include <numeric>

#include "shell/status_panes.h"

namespace shell {

void SymbolsOrder::ClickHeading(int column) {
    if (column != m_column) {
        m_column = column;
        m_descending = false;
    } else if (!m_descending) {
        m_descending = true;
    } else {
        m_column = -1;
        m_descending = false;
    }
}

std::vector<int> SymbolsOrder::ShownRows(const QStringList& symbols, const QStringList& names,
                                         int count) const {
    // The shortest of the three limits wins, so neither list is read past its end.
    count = std::min({count, static_cast<int>(symbols.size()), static_cast<int>(names.size())});
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (m_filter.isEmpty() || symbols[i].contains(m_filter, Qt::CaseInsensitive) ||
            names[i].contains(m_filter, Qt::CaseInsensitive))
            rows.push_back(i + 1);
    }
    if (m_column == 0 || m_column == 1) {
        const QStringList& texts = m_column == 0 ? symbols : names;
        // Blanks that pad the fields do not count; equal texts keep the portfolio's order.
        std::vector<QString> keys(static_cast<std::size_t>(count));
        // Keys are stored by row number, not by position in rows, because the sort moves the rows;
        // slots of filtered-out rows stay empty.
        for (int row : rows) keys[static_cast<std::size_t>(row - 1)] = texts[row - 1].trimmed();
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const int order = QString::compare(keys[static_cast<std::size_t>(a - 1)],
                                               keys[static_cast<std::size_t>(b - 1)], Qt::CaseInsensitive);
            // Swapping the comparison, rather than reversing the result, keeps equal texts in
            // portfolio order when descending too.
            return m_descending ? order > 0 : order < 0;
        });
    }
    return rows;
}

// The flag alone picks the form: a filter that matches everything still reads "12 of 12".
QString SymbolsCountText(int shown, int total, bool filtered) {
    if (filtered)
        return QCoreApplication::translate("shell::SymbolsOrder", "%1 of %2")
            .arg(GroupedNumber(shown), GroupedNumber(total));
    return QCoreApplication::translate("shell::SymbolsOrder", total == 1 ? "%1 security" : "%1 securities")
        .arg(GroupedNumber(total));
}

}  // namespace shell
