#pragma once

#include <QString>
#include <vector>

#include "qfile/opened_security.h"
#include "shell/grid_row_model.h"

namespace shell {

// The quotes grid's rows over a security's bars as read, newest first: a bar is 28 bytes, and the
// texts of its seven cells are made only when they are shown or asked for.
class QuoteRows : public GridRowSource {
  public:
    explicit QuoteRows(std::vector<qfile::SeriesBar> newestFirst) : m_bars(std::move(newestFirst)) {}

    int Count() const override { return static_cast<int>(m_bars.size()); }
    QString CellText(int index, int col) const override;
    // The bar of row index (0 = the newest); null outside the rows.
    const qfile::SeriesBar* Bar(int index) const;

  private:
    std::vector<qfile::SeriesBar> m_bars;
};

}  // namespace shell
