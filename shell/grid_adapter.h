#pragma once

#include <QString>

#include "shell/grid_control.h"

namespace shell {

// Scroll codes of the adapter's line and page scrolling, vertical and horizontal alike.
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_LINELEFT = 0;
inline constexpr int SB_LINERIGHT = 1;
inline constexpr int SB_PAGELEFT = 2;
inline constexpr int SB_PAGERIGHT = 3;

// The form's stored values of a grid: its control name and its first row and column counts.
struct GridDesign {
    const char* Name;
    int Rows;
    int Cols;
};
inline constexpr GridDesign kSymbolsGridDesign{"IDC_SYMBOLS_GRID", 8, 2};
inline constexpr GridDesign kQuotesGridDesign{"IDC_QUOTES_GRID", 20, 7};

// The program's object over each grid of the form. Beyond the grid itself it scrolls by a line when
// an arrow key would take the current cell past the visible edge, keeps the current cell's place on
// the screen across a page scroll, and offers SelectCurrentCell. While Shift is held every arrow and
// page key goes to the grid unchanged.
class CGridAdapter : public CGridControl {
    Q_OBJECT
  public:
    explicit CGridAdapter(QWidget* parent = nullptr);

    // Places the adapter in the form as the control the form's design names, with its stored
    // counts and font. The view calls it once per grid.
    void AttachToFormControl(QWidget* form, const GridDesign& design);

    // Vertical and horizontal scroll: a line moves "TopRow" ("LeftCol") by one; a page scroll and any
    // other code go to the grid's own scrolling.
    void OnVScroll(int code);
    void OnHScroll(int code);

    virtual bool IsRowPastBottom(int row) const;
    virtual bool IsColPastRight(int col) const;

    // Makes the highlighted block the current cell alone; returns the outcome of its last set.
    bool SelectCurrentCell();

    bool ShiftDown() const { return m_shiftDown != 0; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    int HorizontalScrollBarHeight() const;
    int VerticalScrollBarWidth() const;

    short m_shiftDown = 0;
};

}  // namespace shell
