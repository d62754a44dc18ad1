/*
 * Turns a security's bars into cell text on request; CellText goes through Bar, whose range check
 * yields empty text for rows outside the data.
 */
#include "shell/quote_rows.h"

namespace shell {

QString QuoteRows::CellText(int index, int col) const {
    const qfile::SeriesBar* bar = Bar(index);
    if (bar == nullptr) return {};
    const std::string text = browser::QuoteCellText(*bar, col, m_layout);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

const qfile::SeriesBar* QuoteRows::Bar(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return &(*m_bars)[static_cast<size_t>(index)];
}

}  // namespace shell
