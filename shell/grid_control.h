#pragma once

#include <QTableView>
#include <QVariant>
#include <vector>

#include "shell/grid_row_model.h"

namespace shell {

// The program's grid: rows of text in columns, row 0 the single header row (drawn as the horizontal
// header), every cell's text set by the program. Its properties are reachable by name through Qt's
// property system (setProperty("Rows", 8)), by name with an outcome (SetNumProperty("Rows", 8)) and
// as typed calls (SetRows(8)). Every set returns whether the value was applied: a value out of range
// changes nothing and is not reported to the user. Sizes of rows and columns are in twips
// (1/1440 inch); "Height" and "Width" are in pixels.
//
// ROWCOLCHANGE is emitted synchronously on every change of the current cell ("Row", "Col"), whether
// the user moved it with the mouse or keys or the program set it.
class CGridControl : public QTableView {
    Q_OBJECT
    Q_PROPERTY(int Rows READ Rows WRITE SetRows)
    Q_PROPERTY(int Cols READ Cols WRITE SetCols)
    Q_PROPERTY(int FixedRows READ FixedRows)
    Q_PROPERTY(int FixedCols READ FixedCols)
    Q_PROPERTY(int Row READ Row WRITE SetRow)
    Q_PROPERTY(int Col READ Col WRITE SetCol)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(int TopRow READ TopRow WRITE SetTopRow)
    Q_PROPERTY(int LeftCol READ LeftCol WRITE SetLeftCol)
    Q_PROPERTY(int SelStartRow READ SelStartRow WRITE SetSelStartRow)
    Q_PROPERTY(int SelEndRow READ SelEndRow WRITE SetSelEndRow)
    Q_PROPERTY(int SelStartCol READ SelStartCol WRITE SetSelStartCol)
    Q_PROPERTY(int SelEndCol READ SelEndCol WRITE SetSelEndCol)
    Q_PROPERTY(int Height READ Height)
    Q_PROPERTY(int Width READ Width)
    Q_PROPERTY(int ScrollBars READ ScrollBars WRITE SetScrollBars)
    Q_PROPERTY(QString FontName READ FontName WRITE SetFontName)
    Q_PROPERTY(float FontSize READ FontSize WRITE SetFontSize)
    Q_PROPERTY(bool FontBold READ FontBold WRITE SetFontBold)

  public:
    // "ScrollBars" values.
    enum { kScrollNone = 0, kScrollHorizontal = 1, kScrollVertical = 2, kScrollBoth = 3 };
    // "ColAlignment" values.
    enum { kAlignLeft = 0, kAlignRight = 1, kAlignCenter = 2 };

    explicit CGridControl(QWidget* parent = nullptr, int rows = 2, int cols = 2);

    int Rows() const { return m_model->Rows(); }
    bool SetRows(int rows);
    int Cols() const { return m_model->Cols(); }
    bool SetCols(int cols);
    int FixedRows() const { return 1; }
    int FixedCols() const { return 0; }

    int Row() const { return m_row; }
    bool SetRow(int row);
    int Col() const { return m_col; }
    bool SetCol(int col);
    // Makes the cell current (also one in the header row) with one ROWCOLCHANGE when that is a
    // change; a row or column outside the grid changes nothing.
    bool SetCurrentCell(int row, int col);
    QString Text() const { return CellText(m_row, m_col); }
    bool SetText(const QString& text) { return SetCellText(m_row, m_col, text); }

    // Any cell's text, the header row's included, without moving the current cell. An empty text
    // for a cell the grid does not have.
    QString CellText(int row, int col) const { return m_model->Cell(row, col); }
    bool SetCellText(int row, int col, const QString& text);

    int TopRow() const;
    bool SetTopRow(int row);
    int LeftCol() const;
    bool SetLeftCol(int col);

    int SelStartRow() const { return m_selStartRow; }
    bool SetSelStartRow(int row);
    int SelEndRow() const { return m_selEndRow; }
    bool SetSelEndRow(int row);
    int SelStartCol() const { return m_selStartCol; }
    bool SetSelStartCol(int col);
    int SelEndCol() const { return m_selEndCol; }
    bool SetSelEndCol(int col);
    // The whole block at once, corners included; when any corner is outside the grid the block stays
    // as it was.
    bool SetSelection(int startRow, int startCol, int endRow, int endCol);

    // Twips; 0 for a row or column the grid does not have.
    int RowHeight(int row) const;
    // The sum of RowHeight over rows first .. end - 1, without asking each row: every data row is as
    // high as the others (only the font sets row heights).
    std::int64_t RowHeightsTwips(int first, int end) const;
    int ColWidth(int col) const;
    bool SetColWidth(int col, int twips);
    // Makes each column as wide as its heading and the cells of its first thousand rows need, except
    // the columns whose width the user has dragged: those keep it for as long as the grid lives.
    void FitColumnsToContents();
    bool IsColumnSizedByUser(int col) const;
    // 0 left, 1 right, 2 centred; the heading follows its column.
    int ColAlignment(int col) const { return m_model->ColAlignment(col); }
    bool SetColAlignment(int col, int alignment);

    int Height() const { return height(); }
    int Width() const { return width(); }
    int ScrollBars() const { return m_scrollBars; }
    bool SetScrollBars(int scrollBars);

    QString FontName() const;
    bool SetFontName(const QString& name);
    float FontSize() const;
    bool SetFontSize(float points);
    bool FontBold() const;
    bool SetFontBold(bool bold);

    // Methods. AddItem inserts a row at index 1..Rows (by default at the end), moving that row and
    // those below it down; its cells come from the tab-separated text. RemoveItem refuses the header
    // row and indexes outside the rows.
    bool AddItem(const QString& tabText, int index = -1, const QVariant& rowData = {});
    bool RemoveItem(int index);
    void Refresh();
    // Inserts every row of source at index 1..Rows() as AddItem inserts one row, in one go: the rows'
    // texts are made from the source when they are shown or asked for. Every property works on them
    // as on rows of text; a cell whose text is set keeps the new text.
    bool AddSourceRows(const std::shared_ptr<const GridRowSource>& source, int index = -1);
    // The source row shown in a row, or -1 for a row of text.
    int SourceIndex(int row) const { return m_model->SourceIndex(row); }

    // Access by property name, for whoever knows the grid by its property list alone; the program's
    // own code uses the typed calls above. An unknown name or a refused value returns false; a failed
    // get returns 0 or an empty text. "RowHeight", "ColWidth" and "ColAlignment" take the row or
    // column as element.
    bool HasProperty(const char* name) const;
    long GetNumProperty(const char* name, int element = 0) const;
    bool SetNumProperty(const char* name, long value, int element = 0);
    QString GetStrProperty(const char* name) const;
    bool SetStrProperty(const char* name, const QString& value);
    bool SetFloatProperty(const char* name, float value);

    // The value kept beside a row.
    QVariant RowData(int row) const { return m_model->RowData(row); }
    bool SetRowData(int row, const QVariant& data) { return m_model->SetRowData(row, data); }

    // Pixels per inch of the grid's screen, vertically and horizontally.
    int PixelsPerInchY() const { return logicalDpiY(); }
    int PixelsPerInchX() const { return logicalDpiX(); }

  signals:
    void ROWCOLCHANGE();

  protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void changeEvent(QEvent* event) override;

  private:
    bool Outcome(bool ok) const;
    bool IsRow(int row) const { return row >= 0 && row < Rows(); }
    bool IsCol(int col) const { return col >= 0 && col < Cols(); }
    void AfterStructureChange();
    void ShowCurrentInView();
    void ApplySelection();
    void ApplyScrollBars();
    void FitRowHeights();
    int TwipsToPixels(int twips, int dpi) const;
    int PixelsToTwips(int pixels, int dpi) const;
    bool SetFont(const QFont& font);

    GridRowModel* m_model;
    int m_row = 0;
    int m_col = 0;
    int m_selStartRow = 0;
    int m_selEndRow = 0;
    int m_selStartCol = 0;
    int m_selEndCol = 0;
    int m_scrollBars = kScrollBoth;
    std::vector<int> m_colTwips;  // widths as set; 0 where the column keeps its pixel width
    std::vector<bool> m_userSized;  // columns whose width the user has dragged
    bool m_syncing = false;       // the grid itself is moving Qt's current index or selection
    mutable bool m_lastOutcome = true;
    bool m_layoutChanged = true;  // rows, columns or their sizes changed since the last Refresh
};

}  // namespace shell
