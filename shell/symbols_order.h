#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace shell {

// Which securities the symbols list shows, and in what order: those whose symbol or name holds the
// filter text (in any letter case), by a column's text when one is chosen, else in the portfolio's
// own order.
class SymbolsOrder {
  public:
    const QString& Filter() const { return m_filter; }
    void SetFilter(const QString& text) { m_filter = text.trimmed(); }
    // The column sorted by (0 symbol, 1 name), or -1 for the portfolio's order.
    int SortColumn() const { return m_column; }
    bool Descending() const { return m_descending; }
    // A click on a column's heading: that column upward, then downward, then the portfolio's order.
    void ClickHeading(int column);

    // The security rows (1 = the first in the portfolio's order, up to count) to show, in the order to
    // show them.
    std::vector<int> ShownRows(const QStringList& symbols, const QStringList& names, int count) const;

  private:
    QString m_filter;
    int m_column = -1;
    bool m_descending = false;
};

// What the count beside the filter says: "12 of 2,846" while a filter hides some, else
// "2,846 securities".
QString SymbolsCountText(int shown, int total, bool filtered);

}  // namespace shell
