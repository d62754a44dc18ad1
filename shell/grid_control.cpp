#include "shell/grid_control.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <climits>
#include <cstring>

namespace shell {
namespace {

// The grid's headings never show the selection, so a new selection leaves them as they are drawn.
class GridHeader : public QHeaderView {
  public:
    using QHeaderView::QHeaderView;

  protected:
    QRegion visualRegionForSelection(const QItemSelection& selection) const override {
        return highlightSections() ? QHeaderView::visualRegionForSelection(selection) : QRegion();
    }
};

// Over tens of thousands of rows a one-row scroll seldom moves the slider by a pixel; the bar is
// drawn again only when it would look different: its slider moved, or its value reached or left an
// end (where styles grey an arrow out).
class GridScrollBar : public QScrollBar {
  public:
    using QScrollBar::QScrollBar;

  protected:
    void sliderChange(SliderChange change) override {
        if (change == SliderValueChange && m_drawn && !AtAnEnd(m_drawnValue) && !AtAnEnd(value()) &&
            SliderRect() == m_drawnSlider)
            return;
        QScrollBar::sliderChange(change);
    }

    void paintEvent(QPaintEvent* event) override {
        QScrollBar::paintEvent(event);
        m_drawn = true;
        m_drawnValue = value();
        m_drawnSlider = SliderRect();
    }

    void changeEvent(QEvent* event) override {
        // A new style, palette or state draws the bar anew; nothing drawn before can be relied on.
        m_drawn = false;
        QScrollBar::changeEvent(event);
    }

    void resizeEvent(QResizeEvent* event) override {
        m_drawn = false;
        QScrollBar::resizeEvent(event);
    }

  private:
    bool AtAnEnd(int v) const { return v <= minimum() || v >= maximum(); }

    QRect SliderRect() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    }

    bool m_drawn = false;
    int m_drawnValue = 0;
    QRect m_drawnSlider;
};

}  // namespace

CGridControl::CGridControl(QWidget* parent, int rows, int cols)
    : QTableView(parent), m_model(new GridRowModel(rows, cols, this)) {
    setHorizontalHeader(new GridHeader(Qt::Horizontal, this));
    setVerticalScrollBar(new GridScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new GridScrollBar(Qt::Horizontal, this));
    setModel(m_model);
    m_colTwips.assign(static_cast<size_t>(m_model->Cols()), -1);

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Scrolling by whole rows and columns makes "TopRow" and "LeftCol" the scroll bars' values.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    // Inside a form, Tab moves to the next control; the arrows move within the grid.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setAlternatingRowColors(false);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setMinimumSectionSize(1);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int) {
        // A width the user dragged is kept in pixels from now on, and no fit changes it.
        if (!m_syncing && col >= 0 && col < static_cast<int>(m_colTwips.size())) {
            m_colTwips[static_cast<size_t>(col)] = -1;
            if (col >= static_cast<int>(m_userSized.size()))
                m_userSized.resize(static_cast<size_t>(col) + 1, false);
            m_userSized[static_cast<size_t>(col)] = true;
        }
    });

    // Qt lays rows and columns out again, and marks them for painting, only when its timers fire;
    // until then the next Refresh draws the whole grid.
    const auto relaidOut = [this] { m_layoutChanged = true; };
    connect(m_model, &QAbstractItemModel::modelReset, this, relaidOut);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, relaidOut);
    for (const auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                               &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(m_model, changed, this, relaidOut);
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        connect(header, &QHeaderView::sectionResized, this, relaidOut);
        connect(header, &QHeaderView::sectionCountChanged, this, relaidOut);
    }

    ApplyScrollBars();
    FitRowHeights();
}

// Stores the result as well as returning it, because a write through Qt's property system drops
// the setter's return value. Setters that emit ROWCOLCHANGE call this after the signal, so sets
// made by a handler don't leave their own outcome behind.
bool CGridControl::Outcome(bool ok) const {
    m_lastOutcome = ok;
    return ok;
}

// Rows and columns.

bool CGridControl::SetRows(int rows) {
    bool ok;
    {
        const QScopedValueRollback<bool> guard(m_syncing, true);
        ok = m_model->SetRows(rows);
    }
    if (ok) AfterStructureChange();
    return Outcome(ok);
}

bool CGridControl::SetCols(int cols) {
    bool ok;
    {
        const QScopedValueRollback<bool> guard(m_syncing, true);
        ok = m_model->SetCols(cols);
    }
    if (ok) {
        m_colTwips.resize(static_cast<size_t>(m_model->Cols()), -1);
        AfterStructureChange();
    }
    return Outcome(ok);
}

bool CGridControl::AddItem(const QString& tabText, int index, const QVariant& rowData) {
    if (index == -1) index = Rows();
    bool ok;
    {
        const QScopedValueRollback<bool> guard(m_syncing, true);
        ok = m_model->InsertRow(index, tabText, rowData);
    }
    if (ok) AfterStructureChange();
    return Outcome(ok);
}

bool CGridControl::AddSourceRows(const std::shared_ptr<const GridRowSource>& source, int index) {
    if (index == -1) index = Rows();
    bool ok;
    {
        const QScopedValueRollback<bool> guard(m_syncing, true);
        ok = m_model->InsertSourceRows(index, source);
    }
    if (ok) {
        // The model's reset forgot Qt's current index and selection; the grid's own stand.
        AfterStructureChange();
        ApplySelection();
    }
    return Outcome(ok);
}

bool CGridControl::RemoveItem(int index) {
    bool ok;
    {
        const QScopedValueRollback<bool> guard(m_syncing, true);
        ok = m_model->RemoveRow(index);
    }
    if (ok) AfterStructureChange();
    return Outcome(ok);
}

void CGridControl::Refresh() {
    m_model->Flush();
    if (m_layoutChanged) {
        m_layoutChanged = false;
        horizontalHeader()->viewport()->repaint();
        viewport()->repaint();
        return;
    }
    // A new text, selection, current cell or scroll position has marked its part of the grid stale
    // at once; painting those parts now leaves the screen as a repaint of the whole grid would,
    // without shaping the text of every unchanged cell again.
    if (QWidget* top = window(); top && isVisible())
        QCoreApplication::sendPostedEvents(top, QEvent::UpdateRequest);
}

void CGridControl::AfterStructureChange() {
    // The current cell is a row and column number: it keeps its numbers when rows come and go, and
    // moves only when its row or column no longer exists.
    const int row = std::min(m_row, Rows() - 1);
    const int col = std::min(m_col, Cols() - 1);
    // Rows that shift under an unchanged number give no signal. With row 3 current, removing row 2
    // leaves Row at 3 on what was row 4, silently; cutting Rows from 8 to 5 with row 7 current
    // moves it to row 4 and emits.
    const bool moved = row != m_row || col != m_col;
    m_row = row;
    m_col = col;
    // Qt's index is brought into step before the signal, so a handler finds the view and the grid
    // agreeing.
    ShowCurrentInView();
    if (moved) emit ROWCOLCHANGE();
}

// The current cell.

bool CGridControl::SetRow(int row) {
    // Goes through SetCurrentCell so that moving one coordinate obeys the same checks and emits
    // the same single signal.
    return SetCurrentCell(row, m_col);
}

bool CGridControl::SetCol(int col) {
    return SetCurrentCell(m_row, col);
}

bool CGridControl::SetCurrentCell(int row, int col) {
    if (!IsRow(row) || !IsCol(col)) return Outcome(false);
    // Setting the cell that is already current succeeds without a signal, which also stops a
    // handler that sets the same cell again from recursing.
    if (row == m_row && col == m_col) return Outcome(true);
    m_row = row;
    m_col = col;
    // The currentChanged call this triggers returns early under m_syncing, so the emit below is
    // the one signal for the move.
    ShowCurrentInView();
    emit ROWCOLCHANGE();
    return Outcome(true);
}

void CGridControl::ShowCurrentInView() {
    const QScopedValueRollback<bool> guard(m_syncing, true);
    // Qt has no current cell in the header; there the view shows none. A cell the program makes
    // current is not scrolled into view: scrolling is the program's own business ("TopRow").
    const QModelIndex want = m_row >= 1 ? m_model->index(m_row - 1, m_col) : QModelIndex();
    if (selectionModel()->currentIndex() == want) return;
    const bool autoScrollWas = hasAutoScroll();
    setAutoScroll(false);
    // Through the view, so that Shift+arrow extends from this cell; the highlighted block stays
    // (selectionCommand answers NoUpdate while the grid syncs).
    setCurrentIndex(want);
    setAutoScroll(autoScrollWas);
}

// Qt asks here what a move of the current index does to the selection. NoUpdate during the grid's
// own moves keeps the highlighted block apart from the current cell.
QItemSelectionModel::SelectionFlags CGridControl::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const {
    if (m_syncing) return QItemSelectionModel::NoUpdate;
    return QTableView::selectionCommand(index, event);
}

void CGridControl::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // An invalid index means that Qt has no current cell, for instance after a model reset; the
    // grid keeps its own numbers then.
    if (m_syncing || !current.isValid()) return;
    // Qt counts data rows from 0: its row 4 is grid row 5. Columns have the same number on both
    // sides.
    const int row = current.row() + 1;
    const int col = current.column();
    if (row == m_row && col == m_col) return;
    m_row = row;
    m_col = col;
    emit ROWCOLCHANGE();
}

QModelIndex CGridControl::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    // With the current cell in the header row, which Qt's view knows nothing of, keys are handled in
    // keyPressEvent; Qt must not pick a cell of its own (it asks here when the grid gets the focus).
    if (m_row == 0) return QModelIndex();
    return QTableView::moveCursor(cursorAction, modifiers);
}

void CGridControl::keyPressEvent(QKeyEvent* event) {
    // With a modifier held the key goes to Qt's handling, where moveCursor offers no cell while
    // the header row is current.
    if (m_row == 0 && event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
            case Qt::Key_Down:
            case Qt::Key_PageDown:
                // Refused when the grid has no data rows; the key is still accepted, so it doesn't
                // travel on to the parent widget.
                SetRow(1);
                event->accept();
                return;
            case Qt::Key_Left:
                // At column 0 this asks for column -1, which SetCurrentCell refuses, so the cell
                // stays at the edge without a check here.
                SetCol(m_col - 1);
                event->accept();
                return;
            case Qt::Key_Right:
                SetCol(m_col + 1);
                event->accept();
                return;
            default:
                break;
        }
    }
    QTableView::keyPressEvent(event);
}

bool CGridControl::SetCellText(int row, int col, const QString& text) {
    return Outcome(m_model->SetCell(row, col, text));
}

// Scrolling.

int CGridControl::TopRow() const {
    // Scrolling per item makes the bar's value a count of data rows above the view: value 0 gives
    // row 1, the first row below the header.
    return verticalScrollBar()->value() + FixedRows();
}

bool CGridControl::SetTopRow(int row) {
    if (row < FixedRows() || row >= Rows()) return Outcome(false);
    m_model->Flush();
    updateGeometries();  // the scroll range must count rows added since the last layout
    verticalScrollBar()->setValue(row - FixedRows());
    // The scroll bar stops at its maximum, so a row near the end may not get to the top. With 100
    // data rows of which 10 fit, the last possible top row is 91: asking for 95 scrolls to 91 and
    // returns false.
    return Outcome(TopRow() == row);
}

int CGridControl::LeftCol() const {
    return horizontalScrollBar()->value() + FixedCols();
}

bool CGridControl::SetLeftCol(int col) {
    if (col < FixedCols() || col >= Cols()) return Outcome(false);
    updateGeometries();
    horizontalScrollBar()->setValue(col - FixedCols());
    // As with the rows, a column too near the right end scrolls as far as the bar allows and gives
    // false.
    return Outcome(LeftCol() == col);
}

// The highlighted block.

bool CGridControl::SetSelStartRow(int row) {
    // Moves one corner and highlights the new block at once. The start may lie below the end, as
    // ApplySelection sorts the corners; the current cell isn't touched.
    if (!IsRow(row)) return Outcome(false);
    m_selStartRow = row;
    ApplySelection();
    return Outcome(true);
}

bool CGridControl::SetSelEndRow(int row) {
    if (!IsRow(row)) return Outcome(false);
    m_selEndRow = row;
    ApplySelection();
    return Outcome(true);
}

bool CGridControl::SetSelStartCol(int col) {
    if (!IsCol(col)) return Outcome(false);
    m_selStartCol = col;
    ApplySelection();
    return Outcome(true);
}

bool CGridControl::SetSelEndCol(int col) {
    if (!IsCol(col)) return Outcome(false);
    m_selEndCol = col;
    ApplySelection();
    return Outcome(true);
}

bool CGridControl::SetSelection(int startRow, int startCol, int endRow, int endCol) {
    // All four corners are checked before any is stored, so a refusal can't leave half a block.
    // Highlighting once at the end avoids showing the blocks in between.
    if (!IsRow(startRow) || !IsRow(endRow) || !IsCol(startCol) || !IsCol(endCol)) return Outcome(false);
    m_selStartRow = startRow;
    m_selEndRow = endRow;
    m_selStartCol = startCol;
    m_selEndCol = endCol;
    ApplySelection();
    return Outcome(true);
}

void CGridControl::ApplySelection() {
    const QScopedValueRollback<bool> guard(m_syncing, true);
    // The header row is never drawn highlighted; the block's data rows are.
    const int top = std::max(std::min(m_selStartRow, m_selEndRow), FixedRows());
    const int bottom = std::min(std::max(m_selStartRow, m_selEndRow), Rows() - 1);
    const int left = std::max(std::min(m_selStartCol, m_selEndCol), 0);
    const int right = std::min(std::max(m_selStartCol, m_selEndCol), Cols() - 1);
    if (top > bottom || left > right) {
        selectionModel()->clearSelection();
        return;
    }
    const QItemSelection block(m_model->index(top - 1, left), m_model->index(bottom - 1, right));
    selectionModel()->select(block, QItemSelectionModel::ClearAndSelect);
}

void CGridControl::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
    if (m_syncing) return;
    // The user dragged or clicked: the block follows what is highlighted now.
    const QItemSelection now = selectionModel()->selection();
    // When the highlight vanishes, the corners keep their last values.
    if (now.isEmpty()) return;
    // The limits start outside the grid on the opposite sides, so the first range replaces all
    // four. The result is the rectangle around all ranges, with the start at its top left
    // whichever way the user dragged: Qt rows 2 to 4 become grid rows 3 to 5.
    int top = Rows(), bottom = -1, left = Cols(), right = -1;
    for (const QItemSelectionRange& range : now) {
        top = std::min(top, range.top() + 1);
        bottom = std::max(bottom, range.bottom() + 1);
        left = std::min(left, range.left());
        right = std::max(right, range.right());
    }
    m_selStartRow = top;
    m_selEndRow = bottom;
    m_selStartCol = left;
    m_selEndCol = right;
}

}  // namespace shell
