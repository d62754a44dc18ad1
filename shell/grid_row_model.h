#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

namespace shell {

// Rows whose texts are made only when they are asked for, from data the caller keeps in a compact
// form (the bars of the quotes grid): a grid holds 65,000 such rows in the space of their data.
class GridRowSource {
  public:
    virtual ~GridRowSource() = default;
    virtual int Count() const = 0;
    // The text of column col of row index (0..Count()-1).
    virtual QString CellText(int index, int col) const = 0;
};

// The rows of a grid control: row 0 is the header row, shown as the view's horizontal header; rows
// 1.. are the data rows, model rows 0... A row is text (cells set by the program, and a value of the
// caller's kept beside them) or a row of the grid's source, whose texts are made when they are shown;
// a source row whose text the program sets becomes a text row that remembers its source row. Rows are
// one 4-byte reference each in one vector, so adding a row near the end moves only the references
// behind it.
class GridRowModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit GridRowModel(int rows, int cols, QObject* parent = nullptr);

    // Counts include the header row and are always up to date; the view may lag behind (Flush).
    int Rows() const { return static_cast<int>(m_refs.size()); }
    int Cols() const { return m_cols; }
    bool SetRows(int rows);  // at least the header row; a smaller count drops rows at the end
    bool SetCols(int cols);  // at least one column; a smaller count drops the cells beyond it

    QString Cell(int row, int col) const;
    bool SetCell(int row, int col, const QString& text);
    QVariant RowData(int row) const;
    // 0 left, 1 right, 2 centred, for the column's cells and its heading.
    int ColAlignment(int col) const;
    bool SetColAlignment(int col, int alignment);
    bool SetRowData(int row, const QVariant& data);

    // Inserts a row at index 1..Rows(), its cells taken from the tab-separated text from column 0 on.
    bool InsertRow(int index, const QString& tabText, const QVariant& data = {});
    // Removes data row index 1..Rows()-1; the header row and other indexes are refused.
    bool RemoveRow(int index);

    // Puts every row of source in at index 1..Rows(), in order, moving that row and those below it
    // down: one model reset, however many rows. The source replaces the one before; rows of that one
    // still in the grid keep their texts.
    bool InsertSourceRows(int index, std::shared_ptr<const GridRowSource> source);
    // The source row a row shows (also after its text was set), or -1.
    int SourceIndex(int row) const;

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
    struct TextRow {
        QStringList Cells;
        QVariant Data;
        int SourceIndex = -1;
    };
    // A row's reference: a source row (0 and up), a text row (-1 - its slot), or an empty row.
    using RowRef = std::int32_t;
    static constexpr RowRef kEmptyRow = INT32_MIN;
    static bool IsSourceRef(RowRef ref) { return ref >= 0; }
    static bool IsTextRef(RowRef ref) { return ref < 0 && ref != kEmptyRow; }

    QStringList SplitCells(const QString& tabText) const;
    RowRef NewTextRow(TextRow row);
    void DropRef(RowRef ref);
    void SourceRowGone();
    // With the header row left alone, the slots of the rows gone are cleared out.
    void CompactWhenEmpty();
    // The row as a text row of its own, made from its source row or empty row first.
    TextRow& Materialized(int row);
    TextRow& Text(RowRef ref) { return m_texts[static_cast<size_t>(-1 - ref)]; }
    const TextRow& Text(RowRef ref) const { return m_texts[static_cast<size_t>(-1 - ref)]; }

    std::vector<RowRef> m_refs;
    std::vector<TextRow> m_texts;                   // slots of the text rows
    std::vector<int> m_freeTexts;                   // slots free for reuse
    std::shared_ptr<const GridRowSource> m_source;  // let go of once no row shows it
    int m_sourceRows = 0;                           // the rows that show it
    int m_cols;
    std::vector<int> m_alignment;  // per column
    int m_pendingTail = 0;         // rows removed from the end that the view still counts
};

}  // namespace shell
