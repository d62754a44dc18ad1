#pragma once

namespace shell {

class CGridControl;

// Where a data row of a grid stands on screen, so that a refill can put it back there.
//   RowOnScreen: the row's place below the top row when at least half of it shows; -1 otherwise.
//   PutRowOnScreen: scrolls so that the row stands at that place again, as far as the rows allow;
//                   with -1 (it was not in view), to the middle unless it is in view already.
int RowOnScreen(const CGridControl& grid, int row);
void PutRowOnScreen(CGridControl& grid, int row, int place);

}  // namespace shell
