#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace shell {

// The rows of a grid control as text: row 0 is the header row, shown as the view's horizontal header;
// rows 1.. are the data rows, model rows 0... Each row may carry a value of the caller's beside its
// text (the browser keeps a bar's day number there). Rows live in one vector, so adding a row near the
// end moves only the rows behind it.
class GridRowModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit GridRowModel(int rows, int cols, QObject* parent = nullptr);

    // Counts include the header row and are always up to date; the view may lag behind (Flush).
    int Rows() const { return static_cast<int>(m_rows.size()); }
    int Cols() const { return m_cols; }
    bool SetRows(int rows);  // at least the header row; a smaller count drops rows at the end
    bool SetCols(int cols);  // at least one column; a smaller count drops the cells beyond it

    QString Cell(int row, int col) const;
    bool SetCell(int row, int col, const QString& text);
    QVariant RowData(int row) const;
    bool SetRowData(int row, const QVariant& data);

    // Inserts a row at index 1..Rows(), its cells taken from the tab-separated text from column 0 on.
    bool InsertRow(int index, const QString& tabText, const QVariant& data = {});
    // Removes data row index 1..Rows()-1; the header row and other indexes are refused.
    bool RemoveRow(int index);

    // Tells the view about rows removed from the end that it has not heard of yet. Emptying a grid
    // from its last row up would otherwise cost Qt's header a pass over all rows per row removed;
    // those removals are told in one go, by the next other change, by any question about the view,
    // or at the next turn of the event loop.
    void Flush();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    struct Row {
        QStringList Cells;
        QVariant Data;
    };
    QStringList SplitCells(const QString& tabText) const;

    std::vector<Row> m_rows;
    int m_cols;
    int m_pendingTail = 0;  // rows removed from the end that the view still counts
};

}  // namespace shell
