/*
 * Converts between the twips callers use and the pixels Qt's headers use, and ties row heights to
 * the font. A column width set in twips is remembered in m_colTwips; a negative entry makes
 * ColWidth measure the view instead. Data rows share one default height, renewed by changeEvent
 * when the font changes. Measuring data rows and fitting columns call the model's Flush first,
 * since the view may still count rows already removed.
 */
#include <QEvent>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <algorithm>
#include <climits>

#include "shell/grid_control.h"

// The grid's sizes (rows, columns, scroll bars) and its font.
namespace shell {

// Sizes.

int CGridControl::TwipsToPixels(int twips, int dpi) const {
    return static_cast<int>(static_cast<double>(twips) * dpi * (1.0 / 1440.0));
}

int CGridControl::PixelsToTwips(int pixels, int dpi) const {
    return dpi > 0 ? pixels * 1440 / dpi : 0;
}

int CGridControl::RowHeight(int row) const {
    if (row < 0 || row >= Rows()) return 0;
    int pixels;
    if (row == 0) {
        const QHeaderView* header = horizontalHeader();
        // isHidden() is true only after an explicit hide, so the heading keeps its height while
        // the window is not yet shown.
        pixels = header->isHidden() ? 0 : std::max(header->minimumHeight(), header->sizeHint().height());
    } else {
        m_model->Flush();
        pixels = rowHeight(row - 1);
    }
    return PixelsToTwips(pixels, logicalDpiY());
}

std::int64_t CGridControl::RowHeightsTwips(int first, int end) const {
    first = std::max(first, 0);
    end = std::min(end, Rows());
    if (first >= end) return 0;
    std::int64_t twips = 0;
    if (first == 0) {
        twips += RowHeight(0);
        first = 1;
    }
    const int rows = end - first;
    if (rows <= 0) return twips;
    m_model->Flush();
    // Every data row has the header's default size; the header's length tells if one ever had not.
    const QHeaderView* header = verticalHeader();
    const int each = header->defaultSectionSize();
    const int dataRows = Rows() - 1;
    // Converts one height and then multiplies, to match the truncation in RowHeight: at 110 pixels
    // per inch ten 19-pixel rows give 10 * 248 = 2480 twips, while 190 pixels converted at once
    // would give 2487. Any other layout is added up row by row.
    if (header->count() == dataRows && header->length() == static_cast<qint64>(each) * dataRows &&
        header->hiddenSectionCount() == 0)
        return twips + static_cast<std::int64_t>(rows) * PixelsToTwips(each, logicalDpiY());
    for (int row = first; row < end; ++row) twips += RowHeight(row);
    return twips;
}

int CGridControl::ColWidth(int col) const {
    if (col < 0 || col >= Cols()) return 0;
    const int twips = m_colTwips[static_cast<size_t>(col)];
    // A set width is returned as given: 1000 twips become 66 pixels at 96 per inch, which would
    // read back as 990.
    return twips >= 0 ? twips : PixelsToTwips(columnWidth(col), logicalDpiX());
}

bool CGridControl::SetColWidth(int col, int twips) {
    if (col < 0 || col >= Cols() || twips < 0) return Outcome(false);
    {
        const QScopedValueRollback<bool> guard(m_syncing, true);
        setColumnWidth(col, TwipsToPixels(twips, logicalDpiX()));
    }
    m_colTwips[static_cast<size_t>(col)] = twips;
    return Outcome(true);
}

void CGridControl::FitColumnsToContents() {
    m_model->Flush();
    const QScopedValueRollback<bool> guard(m_syncing, true);
    // The last column takes the width the others leave when the header stretches it.
    const int last = horizontalHeader()->stretchLastSection() ? Cols() - 1 : Cols();
    for (int col = 0; col < last; ++col) {
        if (IsColumnSizedByUser(col)) continue;
        resizeColumnToContents(col);
        // Drops the twips set earlier, which ColWidth would still report; 0 would not do, being a
        // width that can be set.
        m_colTwips[static_cast<size_t>(col)] = -1;
    }
}

bool CGridControl::IsColumnSizedByUser(int col) const {
    return col >= 0 && col < static_cast<int>(m_userSized.size()) && m_userSized[static_cast<size_t>(col)];
}

bool CGridControl::SetScrollBars(int scrollBars) {
    if (scrollBars < kScrollNone || scrollBars > kScrollBoth) return Outcome(false);
    m_scrollBars = scrollBars;
    ApplyScrollBars();
    return Outcome(true);
}

void CGridControl::ApplyScrollBars() {
    // The values are bit flags, 3 being 1 | 2; an allowed bar still shows only when the content
    // overflows.
    setHorizontalScrollBarPolicy((m_scrollBars & kScrollHorizontal) ? Qt::ScrollBarAsNeeded
                                                                    : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy((m_scrollBars & kScrollVertical) ? Qt::ScrollBarAsNeeded
                                                                : Qt::ScrollBarAlwaysOff);
}

// Font.

QString CGridControl::FontName() const {
    return font().family();
}
float CGridControl::FontSize() const {
    return static_cast<float>(font().pointSizeF());
}
bool CGridControl::FontBold() const {
    return font().bold();
}

bool CGridControl::SetFontName(const QString& name) {
    if (name.trimmed().isEmpty()) return Outcome(false);
    QFont f = font();
    f.setFamily(name);
    return SetFont(f);
}

bool CGridControl::SetFontSize(float points) {
    // Written as a negation so that NaN, which fails the comparison, is refused too.
    if (!(points > 0.0f) || points > 500.0f) return Outcome(false);
    QFont f = font();
    f.setPointSizeF(points);
    return SetFont(f);
}

bool CGridControl::SetFontBold(bool bold) {
    QFont f = font();
    f.setBold(bold);
    return SetFont(f);
}

bool CGridControl::SetFont(const QFont& f) {
    // Row heights are not set here: the FontChange event this raises takes changeEvent to
    // FitRowHeights, which also covers a font inherited from the parent.
    setFont(f);
    return Outcome(true);
}

void CGridControl::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) FitRowHeights();
}

// A font height of 15 pixels gives 21-pixel rows, which RowHeight reports as 315 twips at 96
// pixels per inch.
void CGridControl::FitRowHeights() {
    // Rows as high as the text and a small margin, like a spreadsheet.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

bool CGridControl::SetColAlignment(int col, int alignment) {
    return Outcome(m_model->SetColAlignment(col, alignment));
}

}  // namespace shell
