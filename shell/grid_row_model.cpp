#include "shell/grid_row_model.h"

#include <QMetaObject>

namespace shell {

GridRowModel::GridRowModel(int rows, int cols, QObject* parent)
    : QAbstractTableModel(parent),
      m_rows(static_cast<size_t>(std::max(rows, 1))),
      m_cols(std::max(cols, 1)),
      m_alignment(static_cast<size_t>(m_cols), 0) {}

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
        beginRemoveRows(QModelIndex(), rows - 1, old - 2);
        m_rows.resize(static_cast<size_t>(rows));
        endRemoveRows();
    } else if (rows > old) {
        beginInsertRows(QModelIndex(), old - 1, rows - 2);
        m_rows.resize(static_cast<size_t>(rows));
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
        for (Row& row : m_rows) {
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
    if (Rows() > 1) emit dataChanged(index(0, col), index(Rows() - 2, col), {Qt::TextAlignmentRole});
    emit headerDataChanged(Qt::Horizontal, col, col);
    return true;
}

QString GridRowModel::Cell(int row, int col) const {
    if (row < 0 || row >= Rows() || col < 0 || col >= m_cols) return {};
    const QStringList& cells = m_rows[static_cast<size_t>(row)].Cells;
    return col < cells.size() ? cells[col] : QString();
}

bool GridRowModel::SetCell(int row, int col, const QString& text) {
    if (row < 0 || row >= Rows() || col < 0 || col >= m_cols) return false;
    Flush();
    QStringList& cells = m_rows[static_cast<size_t>(row)].Cells;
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
    return m_rows[static_cast<size_t>(row)].Data;
}

bool GridRowModel::SetRowData(int row, const QVariant& data) {
    if (row < 0 || row >= Rows()) return false;
    m_rows[static_cast<size_t>(row)].Data = data;
    return true;
}

QStringList GridRowModel::SplitCells(const QString& tabText) const {
    QStringList cells = tabText.split(u'\t');
    if (cells.size() > m_cols) cells.resize(m_cols);
    return cells;
}

bool GridRowModel::InsertRow(int index, const QString& tabText, const QVariant& data) {
    if (index < 1 || index > Rows()) return false;
    Flush();
    beginInsertRows(QModelIndex(), index - 1, index - 1);
    m_rows.insert(m_rows.begin() + index, Row{SplitCells(tabText), data});
    endInsertRows();
    return true;
}

bool GridRowModel::RemoveRow(int index) {
    if (index < 1 || index >= Rows()) return false;
    if (index == Rows() - 1) {
        m_rows.pop_back();
        if (m_pendingTail++ == 0) QMetaObject::invokeMethod(this, &GridRowModel::Flush, Qt::QueuedConnection);
        return true;
    }
    Flush();
    beginRemoveRows(QModelIndex(), index - 1, index - 1);
    m_rows.erase(m_rows.begin() + index);
    endRemoveRows();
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
    return section + 1;
}

Qt::ItemFlags GridRowModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace shell
