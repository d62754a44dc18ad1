/*
 * Gives the grid scroll commands and its own handling of paging and of arrow keys at the edge of
 * the view. There the key handler scrolls first, then moves the current cell and selects it alone;
 * other keys, and these keys with Shift held, go to the base class. The tests for the bottom and
 * right edges collect the grid's measures and leave the arithmetic to IsPastGridEdge.
 */
#include "shell/grid_adapter.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>

#include "shell/grid_edge.h"

namespace shell {

CGridAdapter::CGridAdapter(QWidget* parent) : CGridControl(parent) {}

void CGridAdapter::AttachToFormControl(QWidget* form, const GridDesign& design) {
    // Changing a QWidget's parent hides it, so the grid has to be shown again afterwards.
    setParent(form);
    setObjectName(QString::fromLatin1(design.Name));
    SetRows(design.Rows);
    SetCols(design.Cols);
    // The design's font: bold, 13 pixels; the form's set-up replaces it.
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(13);
    setFont(f);
}

// A line step moves the top row by one and does nothing at row 0. Page steps go through the scroll
// bar, which applies its own page size and limits; other codes are ignored.
void CGridAdapter::OnVScroll(int code) {
    const int rows = Rows();
    switch (code) {
        case SB_LINEUP:
            if (TopRow() > 0) SetTopRow(TopRow() - 1);
            break;
        case SB_LINEDOWN:
            if (TopRow() < rows) SetTopRow(TopRow() + 1);
            break;
        case SB_PAGEUP:
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
            break;
        case SB_PAGEDOWN:
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        default:
            break;
    }
}

void CGridAdapter::OnHScroll(int code) {
    const int cols = Cols();
    switch (code) {
        case SB_LINELEFT:
            if (LeftCol() > 0) SetLeftCol(LeftCol() - 1);
            break;
        case SB_LINERIGHT:
            if (LeftCol() < cols) SetLeftCol(LeftCol() + 1);
            break;
        case SB_PAGELEFT:
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
            break;
        case SB_PAGERIGHT:
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        default:
            break;
    }
}

int CGridAdapter::HorizontalScrollBarHeight() const {
    // The thickness comes from the style rather than from the bar's current size, so it can be
    // asked for while the bar is hidden.
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, horizontalScrollBar());
}

int CGridAdapter::VerticalScrollBarWidth() const {
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
}

// Rows are measured downwards with the vertical resolution; IsColPastRight is the same test
// across, with widths and the horizontal resolution.
bool CGridAdapter::IsRowPastBottom(int row) const {
    GridEdgeInput in;
    in.Extent = Height();
    in.PixelsPerInch = PixelsPerInchY();
    in.FixedCount = FixedRows();
    in.First = TopRow();
    in.Count = Rows();
    const int bars = ScrollBars();
    in.CrossScrollBar = bars == kScrollVertical || bars == kScrollBoth;
    in.CrossScrollBarExtent = HorizontalScrollBarHeight();
    in.SumTwips = [this](int first, int end) { return RowHeightsTwips(first, end); };
    return IsPastGridEdge(in, row, [this](int i) { return RowHeight(i); });
}

bool CGridAdapter::IsColPastRight(int col) const {
    GridEdgeInput in;
    in.Extent = Width();
    in.PixelsPerInch = PixelsPerInchX();
    in.FixedCount = FixedCols();
    in.First = LeftCol();
    in.Count = Cols();
    const int bars = ScrollBars();
    in.CrossScrollBar = bars == kScrollHorizontal || bars == kScrollBoth;
    in.CrossScrollBarExtent = VerticalScrollBarWidth();
    return IsPastGridEdge(in, col, [this](int i) { return ColWidth(i); });
}

// Both corners are the current cell, so a larger selection shrinks to it.
bool CGridAdapter::SelectCurrentCell() {
    return SetSelection(Row(), Col(), Row(), Col());
}

void CGridAdapter::keyPressEvent(QKeyEvent* event) {
    // The state before this key: pressing Shift itself changes only how later keys are treated,
    // until keyReleaseEvent clears it.
    const bool shift = m_shiftDown != 0;
    switch (event->key()) {
        case Qt::Key_Shift:
            m_shiftDown = 1;
            break;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (!shift) {
                // Keeps the current cell at the same place in the view. With top row 10 and
                // current row 14 the offset is 4; if the page brings row 30 to the top, row 34
                // becomes current.
                const int offset = Row() - TopRow();
                OnVScroll(event->key() == Qt::Key_PageUp ? SB_PAGEUP : SB_PAGEDOWN);
                SetRow(TopRow() + offset);
                SelectCurrentCell();
                event->accept();
                return;
            }
            break;
        case Qt::Key_Up:
            if (Row() == TopRow() && !shift) {
                // Scrolling comes before the move, so the new row is already in view: with rows 5
                // and 5 as top and current, the top becomes 4 and then the current row 4.
                OnVScroll(SB_LINEUP);
                SetRow(Row() - 1);
                SelectCurrentCell();
                event->accept();
                return;
            }
            break;
        case Qt::Key_Down:
            // Below the last visible row the view moves down one row before the current cell does;
            // higher up, the base class moves the cell without this scroll.
            if (IsRowPastBottom(Row()) && !shift) {
                if (IsRowPastBottom(Row())) OnVScroll(SB_LINEDOWN);
                SetRow(Row() + 1);
                SelectCurrentCell();
                event->accept();
                return;
            }
            break;
        case Qt::Key_Left:
            if (Col() == LeftCol() && !shift) {
                // The column counterpart of Up: one column left in view, then the cell follows.
                OnHScroll(SB_LINELEFT);
                SetCol(Col() - 1);
                SelectCurrentCell();
                event->accept();
                return;
            }
            break;
        case Qt::Key_Right:
            if (IsColPastRight(Col()) && !shift) {
                if (IsColPastRight(Col())) OnHScroll(SB_LINERIGHT);
                SetCol(Col() + 1);
                SelectCurrentCell();
                event->accept();
                return;
            }
            break;
        default:
            break;
    }
    // Reached by every key not finished above, including Shift itself, so extending a selection is
    // left to the base class.
    CGridControl::keyPressEvent(event);
}

void CGridAdapter::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Shift) m_shiftDown = 0;
    // The base class gets the release as well, as it got the press.
    CGridControl::keyReleaseEvent(event);
}

}  // namespace shell
