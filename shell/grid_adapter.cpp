#include "shell/grid_adapter.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>

#include "shell/grid_edge.h"

namespace shell {

CGridAdapter::CGridAdapter(QWidget* parent) : CGridControl(parent) {}

void CGridAdapter::AttachToFormControl(QWidget* form, const GridDesign& design) {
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
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, horizontalScrollBar());
}

int CGridAdapter::VerticalScrollBarWidth() const {
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
}

bool CGridAdapter::IsRowPastBottom(int row) const {
    GridEdgeInput in;
    in.Extent = static_cast<int>(GetNumProperty("Height"));
    in.PixelsPerInch = PixelsPerInchY();
    in.FixedCount = static_cast<int>(GetNumProperty("FixedRows"));
    in.First = static_cast<int>(GetNumProperty("TopRow"));
    in.Count = static_cast<int>(GetNumProperty("Rows"));
    const long bars = GetNumProperty("ScrollBars");
    in.CrossScrollBar = bars == kScrollVertical || bars == kScrollBoth;
    in.CrossScrollBarExtent = HorizontalScrollBarHeight();
    return IsPastGridEdge(in, row,
                          [this](int i) { return static_cast<int>(GetNumProperty("RowHeight", i)); });
}

bool CGridAdapter::IsColPastRight(int col) const {
    GridEdgeInput in;
    in.Extent = static_cast<int>(GetNumProperty("Width"));
    in.PixelsPerInch = PixelsPerInchX();
    in.FixedCount = static_cast<int>(GetNumProperty("FixedCols"));
    in.First = static_cast<int>(GetNumProperty("LeftCol"));
    in.Count = static_cast<int>(GetNumProperty("Cols"));
    const long bars = GetNumProperty("ScrollBars");
    in.CrossScrollBar = bars == kScrollHorizontal || bars == kScrollBoth;
    in.CrossScrollBarExtent = VerticalScrollBarWidth();
    return IsPastGridEdge(in, col, [this](int i) { return static_cast<int>(GetNumProperty("ColWidth", i)); });
}

bool CGridAdapter::SelectCurrentCell() {
    SetNumProperty("SelEndRow", GetNumProperty("Row"));
    SetNumProperty("SelStartRow", GetNumProperty("Row"));
    SetNumProperty("SelEndCol", GetNumProperty("Col"));
    return SetNumProperty("SelStartCol", GetNumProperty("Col"));
}

void CGridAdapter::keyPressEvent(QKeyEvent* event) {
    const bool shift = m_shiftDown != 0;
    switch (event->key()) {
        case Qt::Key_Shift:
            m_shiftDown = 1;
            break;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (!shift) {
                const long offset = GetNumProperty("Row") - GetNumProperty("TopRow");
                OnVScroll(event->key() == Qt::Key_PageUp ? SB_PAGEUP : SB_PAGEDOWN);
                SetNumProperty("Row", GetNumProperty("TopRow") + offset);
                SelectCurrentCell();
                event->accept();
                return;
            }
            break;
        case Qt::Key_Up:
            if (GetNumProperty("Row") == GetNumProperty("TopRow") && !shift) {
                OnVScroll(SB_LINEUP);
                SetNumProperty("Row", GetNumProperty("Row") - 1);
                SelectCurrentCell();
                event->accept();
                return;
            }
            break;
        case Qt::Key_Down:
            if (IsRowPastBottom(static_cast<int>(GetNumProperty("Row"))) && !shift) {
                if (IsRowPastBottom(static_cast<int>(GetNumProperty("Row")))) OnVScroll(SB_LINEDOWN);
                SetNumProperty("Row", GetNumProperty("Row") + 1);
                SelectCurrentCell();
                event->accept();
                return;
            }
            break;
        case Qt::Key_Left:
            if (GetNumProperty("Col") == GetNumProperty("LeftCol") && !shift) {
                OnHScroll(SB_LINELEFT);
                SetNumProperty("Col", GetNumProperty("Col") - 1);
                SelectCurrentCell();
                event->accept();
                return;
            }
            break;
        case Qt::Key_Right:
            if (IsColPastRight(static_cast<int>(GetNumProperty("Col"))) && !shift) {
                if (IsColPastRight(static_cast<int>(GetNumProperty("Col")))) OnHScroll(SB_LINERIGHT);
                SetNumProperty("Col", GetNumProperty("Col") + 1);
                SelectCurrentCell();
                event->accept();
                return;
            }
            break;
        default:
            break;
    }
    CGridControl::keyPressEvent(event);
}

void CGridAdapter::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Shift) m_shiftDown = 0;
    CGridControl::keyReleaseEvent(event);
}

}  // namespace shell
