/*
 * Keeps each grid row as one integer that stands for a text slot, a row of the shared source, or
 * nothing, and gives the row a slot of its own only when something is written to it. The view's
 * data and headerData calls end in Cell, which resolves that integer. The header is row 0 here but
 * no model row, so grid row r is model row r - 1. Inserts, column changes and removals other than
 * at the end call Flush before they notify the view, so that tail removals still owed to it are
 * told first.
 */
#include "shell/grid_row_model.h"

#include <QMetaObject>
#include <algorithm>
#include <climits>

namespace shell {

GridRowModel::GridRowModel(int rows, int cols, QObject* parent)
    : QAbstractTableModel(parent), m_cols(std::max(cols, 1)), m_alignment(static_cast<size_t>(m_cols), 0) {
    // The header gets slot 0 at once; the other rows start empty and take no slot.
    m_refs.push_back(NewTextRow({}));
    m_refs.resize(static_cast<size_t>(std::max(rows, 1)), kEmptyRow);
}

// Reuses a freed slot before growing the storage. Growing can move every TextRow, so a reference
// from Text or Materialized must not be held across this call.
GridRowModel::RowRef GridRowModel::NewTextRow(TextRow row) {
    if (!m_freeTexts.empty()) {
        const int slot = m_freeTexts.back();
        m_freeTexts.pop_back();
        m_texts[static_cast<size_t>(slot)] = std::move(row);
        return -1 - slot;
    }
    m_texts.push_back(std::move(row));
    // The size already counts the new row: the third row sits in slot 2 and gets reference -3.
    return -static_cast<RowRef>(m_texts.size());
}

// Called once for each row that leaves the source, by removal or by becoming text; the last one
// releases it.
void GridRowModel::SourceRowGone() {
    if (--m_sourceRows == 0) m_source.reset();
}

void GridRowModel::CompactWhenEmpty() {
    if (Rows() != 1 || m_texts.size() <= 1) return;
    // The storage itself is kept for the next fill: giving it back and taking it again costs more.
    TextRow header = std::move(Materialized(0));
    // The header was moved out first because this clears its slot too; with the free list empty it
    // lands in slot 0 again.
    m_texts.clear();
    m_freeTexts.clear();
    m_refs[0] = NewTextRow(std::move(header));
}

// Releases what the reference stands for but leaves the entry in m_refs, which the caller must
// remove.
void GridRowModel::DropRef(RowRef ref) {
    if (IsSourceRef(ref)) SourceRowGone();
    if (!IsTextRef(ref)) return;
    const int slot = -1 - ref;
    // Rows are mostly added in order and removed from the end: the last slot simply goes.
    if (slot == static_cast<int>(m_texts.size()) - 1) {
        m_texts.pop_back();
        return;
    }
    // A slot in the middle is emptied, not erased, because the references to later slots depend on
    // their positions.
    m_texts[static_cast<size_t>(slot)] = TextRow{};
    m_freeTexts.push_back(slot);
}

GridRowModel::TextRow& GridRowModel::Materialized(int row) {
    RowRef& ref = m_refs[static_cast<size_t>(row)];
    if (IsTextRef(ref)) return Text(ref);
    TextRow text;
    const bool fromSource = IsSourceRef(ref);
    if (fromSource) {
        text.SourceIndex = ref;
        for (int col = 0; col < m_cols; ++col) text.Cells.append(m_source->CellText(ref, col));
    }
    ref = NewTextRow(std::move(text));
    // Only after the texts have been copied, since this may release the source.
    if (fromSource) SourceRowGone();
    return Text(ref);
}

// With 10 rows and the last 3 removed, Rows() is 7 and the view is told that model rows 6 to 8
// went.
void GridRowModel::Flush() {
    if (m_pendingTail == 0) return;
    const int first = Rows() - 1;  // model row of the first removed data row
    beginRemoveRows(QModelIndex(), first, first + m_pendingTail - 1);
    m_pendingTail = 0;
    endRemoveRows();
}

bool GridRowModel::SetRows(int rows) {
    if (rows < 1) return false;
    Flush();
    const int old = Rows();
    if (rows < old) {
        // Going from 10 rows to 4 drops grid rows 4 to 9, which are model rows 3 to 8.
        beginRemoveRows(QModelIndex(), rows - 1, old - 2);
        for (int row = rows; row < old; ++row) DropRef(m_refs[static_cast<size_t>(row)]);
        m_refs.resize(static_cast<size_t>(rows));
        CompactWhenEmpty();
        endRemoveRows();
    } else if (rows > old) {
        beginInsertRows(QModelIndex(), old - 1, rows - 2);
        m_refs.resize(static_cast<size_t>(rows), kEmptyRow);
        endInsertRows();
    }
    return true;
}

bool GridRowModel::SetCols(int cols) {
    if (cols < 1) return false;
    Flush();
    if (cols < m_cols) {
        beginRemoveColumns(QModelIndex(), cols, m_cols - 1);
        m_cols = cols;
        // Text cells beyond the cut are lost, so widening again shows them blank, while source
        // rows ask the source anew.
        for (TextRow& row : m_texts) {
            if (row.Cells.size() > cols) row.Cells.resize(cols);
        }
        endRemoveColumns();
    } else if (cols > m_cols) {
        beginInsertColumns(QModelIndex(), m_cols, cols - 1);
        m_cols = cols;
        endInsertColumns();
    }
    m_alignment.resize(static_cast<size_t>(m_cols), 0);
    return true;
}

int GridRowModel::ColAlignment(int col) const {
    if (col < 0 || col >= m_cols) return 0;
    return m_alignment[static_cast<size_t>(col)];
}

bool GridRowModel::SetColAlignment(int col, int alignment) {
    if (col < 0 || col >= m_cols || alignment < 0 || alignment > 2) return false;
    m_alignment[static_cast<size_t>(col)] = alignment;
    // With the header alone there is no model row to name, so only the heading is reported.
    if (Rows() > 1) emit dataChanged(index(0, col), index(Rows() - 2, col), {Qt::TextAlignmentRole});
    emit headerDataChanged(Qt::Horizontal, col, col);
    return true;
}

QString GridRowModel::Cell(int row, int col) const {
    if (row < 0 || row >= Rows() || col < 0 || col >= m_cols) return {};
    const RowRef ref = m_refs[static_cast<size_t>(row)];
    if (IsSourceRef(ref)) return m_source->CellText(ref, col);
    if (!IsTextRef(ref)) return {};
    const QStringList& cells = Text(ref).Cells;
    // A text row may hold fewer cells than the grid has columns; the rest read as blank.
    return col < cells.size() ? cells[col] : QString();
}

bool GridRowModel::SetCell(int row, int col, const QString& text) {
    if (row < 0 || row >= Rows() || col < 0 || col >= m_cols) return false;
    Flush();
    // Writing one cell turns a source or empty row into a text row, copying the source's texts for
    // all columns first.
    QStringList& cells = Materialized(row).Cells;
    while (cells.size() <= col) cells.append(QString());
    cells[col] = text;
    if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, col, col);
    } else {
        const QModelIndex at = index(row - 1, col);
        emit dataChanged(at, at, {Qt::DisplayRole});
    }
    return true;
}

QVariant GridRowModel::RowData(int row) const {
    if (row < 0 || row >= Rows()) return {};
    const RowRef ref = m_refs[static_cast<size_t>(row)];
    return IsTextRef(ref) ? Text(ref).Data : QVariant();
}

bool GridRowModel::SetRowData(int row, const QVariant& data) {
    if (row < 0 || row >= Rows()) return false;
    // No signal is sent, because data() never hands this value to the view.
    Materialized(row).Data = data;
    return true;
}

int GridRowModel::SourceIndex(int row) const {
    if (row < 0 || row >= Rows()) return -1;
    const RowRef ref = m_refs[static_cast<size_t>(row)];
    if (IsSourceRef(ref)) return ref;
    return IsTextRef(ref) ? Text(ref).SourceIndex : -1;
}

QStringList GridRowModel::SplitCells(const QString& tabText) const {
    QStringList cells = tabText.split(u'\t');
    // In a grid of two columns "a\tb\tc" keeps a and b; a shorter text simply leaves a shorter
    // list.
    if (cells.size() > m_cols) cells.resize(m_cols);
    return cells;
}

bool GridRowModel::InsertRow(int index, const QString& tabText, const QVariant& data) {
    if (index < 1 || index > Rows()) return false;
    Flush();
    beginInsertRows(QModelIndex(), index - 1, index - 1);
    m_refs.insert(m_refs.begin() + index, NewTextRow({SplitCells(tabText), data, -1}));
    endInsertRows();
    return true;
}

bool GridRowModel::RemoveRow(int index) {
    if (index < 1 || index >= Rows()) return false;
    DropRef(m_refs[static_cast<size_t>(index)]);
    if (index == Rows() - 1) {
        m_refs.pop_back();
        CompactWhenEmpty();
        // Only the first pending removal queues a Flush. If another change flushes earlier, the
        // queued call finds nothing pending and returns.
        if (m_pendingTail++ == 0) QMetaObject::invokeMethod(this, &GridRowModel::Flush, Qt::QueuedConnection);
        return true;
    }
    Flush();
    beginRemoveRows(QModelIndex(), index - 1, index - 1);
    m_refs.erase(m_refs.begin() + index);
    endRemoveRows();
    return true;
}

bool GridRowModel::InsertSourceRows(int index, std::shared_ptr<const GridRowSource> source) {
    if (index < 1 || index > Rows() || !source) return false;
    Flush();
    beginResetModel();
    if (m_source != source) {
        // Rows of the source being replaced keep their texts.
        for (int row = 1; row < Rows(); ++row) {
            // Each conversion counts m_sourceRows down, so it is 0 when the new source takes over
            // and the old one has been let go.
            if (IsSourceRef(m_refs[static_cast<size_t>(row)])) Materialized(row);
        }
        m_source = std::move(source);
    }
    const int count = m_source->Count();
    m_sourceRows += count;
    m_refs.insert(m_refs.begin() + index, static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i) m_refs[static_cast<size_t>(index + i)] = i;
    // A source without rows is not kept when nothing else shows it.
    if (m_sourceRows == 0) m_source.reset();
    endResetModel();
    return true;
}

int GridRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Rows() - 1;
}

int GridRowModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_cols;
}

namespace {

QVariant AlignmentFlags(int alignment) {
    const Qt::Alignment horizontal =
        alignment == 1 ? Qt::AlignRight : (alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
    return QVariant::fromValue(horizontal | Qt::AlignVCenter);
}

}  // namespace

QVariant GridRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::TextAlignmentRole) return AlignmentFlags(ColAlignment(index.column()));
    if (role != Qt::DisplayRole) return {};
    return Cell(index.row() + 1, index.column());
}

QVariant GridRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::TextAlignmentRole && orientation == Qt::Horizontal)
        return AlignmentFlags(ColAlignment(section));
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return Cell(0, section);
    // The numbering starts at 1, so it equals the grid row number.
    return section + 1;
}

Qt::ItemFlags GridRowModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace shell
