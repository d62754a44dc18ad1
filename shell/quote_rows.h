#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "browser/quote_row_text.h"
#include "qfile/opened_security.h"
#include "shell/grid_row_model.h"

namespace shell {

// The quotes grid's rows over a security's bars as read, newest first, in one compact array: the texts
// of a bar's cells are made only when they are shown or asked for, in the grid's layout.
class QuoteRows : public GridRowSource {
  public:
    QuoteRows(std::vector<qfile::SeriesBar> newestFirst, const browser::QuoteRowLayout& layout)
        : QuoteRows(std::make_shared<const std::vector<qfile::SeriesBar>>(std::move(newestFirst)), layout) {}
    QuoteRows(std::shared_ptr<const std::vector<qfile::SeriesBar>> newestFirst,
              const browser::QuoteRowLayout& layout)
        : m_bars(newestFirst != nullptr ? std::move(newestFirst)
                                        : std::make_shared<const std::vector<qfile::SeriesBar>>()),
          m_layout(layout) {}

    int Count() const override { return static_cast<int>(m_bars->size()); }
    QString CellText(int index, int col) const override;
    // The bar of row index (0 = the newest); null outside the rows.
    const qfile::SeriesBar* Bar(int index) const;
    // The bars themselves, which the chart draws from too.
    const std::shared_ptr<const std::vector<qfile::SeriesBar>>& Bars() const { return m_bars; }

  private:
    std::shared_ptr<const std::vector<qfile::SeriesBar>> m_bars;
    browser::QuoteRowLayout m_layout;
};

}  // namespace shell
