/*
 * Notes where a grid row stands and scrolls it back there later, counting rows from 1 where the
 * model counts from 0.
 */
#include "shell/row_on_screen.h"

#include <QScrollBar>
#include <algorithm>

#include "shell/grid_control.h"

namespace shell {
namespace {

bool RowShows(const CGridControl& grid, int row) {
    if (row < 1 || grid.model() == nullptr || row > grid.model()->rowCount()) return false;
    const QRect cell = grid.visualRect(grid.model()->index(row - 1, 0));
    // Only the height of the cell's middle counts, so sideways scrolling does not matter.
    return cell.isValid() &&
           grid.viewport()->rect().contains(QPoint(grid.viewport()->rect().center().x(), cell.center().y()));
}

}  // namespace

int RowOnScreen(const CGridControl& grid, int row) {
    return RowShows(grid, row) ? row - grid.TopRow() : -1;
}

void PutRowOnScreen(CGridControl& grid, int row, int place) {
    if (row < 1) return;
    if (place >= 0) {
        grid.SetTopRow(std::max(1, row - place));
        if (RowShows(grid, row)) return;
    }
    if (RowShows(grid, row)) return;
    const int visible = std::max(1, grid.verticalScrollBar()->pageStep());
    // With 20 rows visible, row 50 puts row 40 on top.
    grid.SetTopRow(std::max(1, row - visible / 2));
}

}  // namespace shell
