/*
 * Turns mouse, wheel and key events into moves of one viewport and draws the result. Changes of
 * the view go through ViewChanged, which marks the cached layout stale and asks for a repaint; the
 * next call of Layout, from painting or from hit testing, lays the chart out again. Scene gives
 * the painter pointers to the members, so a scene is built afresh for each use and must not
 * outlive the pane.
 */
#include "shell/chart_pane.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>

namespace shell {

CChartPane::CChartPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("IDC_QUOTES_CHART"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is down and the cross-hair would stand
    // still.
    setMouseTracking(true);
    // Qt then does not erase the widget before a paint, so PaintChart has to fill the whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void CChartPane::SetSeries(browser::ChartSeries series, const std::string& directory, const std::string& key,
                           const QString& title) {
    const bool same = directory == m_directory && key == m_key;
    // The old stretch has to be read before Reset gives the viewport its new bar count.
    const double first = m_viewport.First();
    const double count = m_viewport.Count();
    // A chart that showed every bar is shown whole again, so bars added to the data come into
    // view.
    const bool showedAll = m_viewport.ShowsAll() || m_viewport.Bars() == 0;
    m_series = std::move(series);
    m_directory = directory;
    m_key = key;
    m_title = title;
    m_viewport.Reset(m_series.Count());
    if (same && !showedAll) {
        // The same stretch as before the change, as far as the bars still reach.
        m_viewport.Show(first, count);
    } else {
        m_currentBar = -1;
    }
    // A shorter series may no longer reach the marked bar: with bar 99 marked, 80 new bars leave
    // none marked.
    if (m_currentBar >= m_series.Count()) m_currentBar = -1;
    PlaceMarks();
    ViewChanged();
}

void CChartPane::Clear() {
    m_series = browser::ChartSeries();
    m_title.clear();
    // The stretch stays as it was, for the same security's bars to come back to.
    m_placedMarks.clear();
    ViewChanged();
}

void CChartPane::SetCurrentBar(std::int32_t bar) {
    if (bar < -1 || bar >= m_series.Count()) bar = -1;
    // Returning before EnsureVisible means that setting the same bar again does not pull back a
    // view the user has panned away.
    if (bar == m_currentBar) return;
    m_currentBar = bar;
    if (bar >= 0) m_viewport.EnsureVisible(bar);
    ViewChanged();
}

void CChartPane::SetStyle(ChartStyle style) {
    if (style == m_style) return;
    m_style = style;
    update();
}

void CChartPane::SetMarks(browser::MarkSource source, const std::string& directory,
                          std::vector<browser::SecurityMark> marks) {
    m_marks.SetMarks(source, directory, std::move(marks));
    PlaceMarks();
    update();
}

void CChartPane::PlaceMarks() {
    // The lookup uses m_directory and m_key, so SetSeries stores both, and the new bars, before it
    // calls this.
    m_placedMarks = browser::PlaceMarks(m_series, m_marks.MarksFor(m_directory, m_key));
}

void CChartPane::ZoomAround(double anchor, double factor) {
    m_viewport.ZoomAround(anchor, factor);
    ViewChanged();
}

void CChartPane::Pan(double bars) {
    m_viewport.Pan(bars);
    ViewChanged();
}

void CChartPane::ShowAll() {
    m_viewport.ShowAll();
    ViewChanged();
}

// For changes that move bars or scales. The pointer, the style and the marks call update alone and
// keep the cached layout.
void CChartPane::ViewChanged() {
    m_layoutStale = true;
    update();
}

ChartScene CChartPane::Scene() const {
    ChartScene scene;
    scene.Series = &m_series;
    scene.Viewport = &m_viewport;
    scene.Style = m_style;
    scene.CurrentBar = m_currentBar;
    scene.Marks = &m_placedMarks;
    // The cross-hair is hidden during a drag, but m_pointer is still followed, so it comes back at
    // the right place on release.
    scene.Pointer = m_dragging ? std::nullopt : m_pointer;
    scene.Title = m_title;
    scene.EmptyText = tr("No quotes to chart");
    return scene;
}

const ChartLayout& CChartPane::Layout() const {
    if (m_layoutStale || m_layout.Area != rect()) {
        // The last axis width serves as the guess; before the first layout the rectangle is empty
        // and its width of 0 means none. The reference returned is to this cache, so a later call
        // can change what it shows.
        m_layout = LayOutChart(rect(), font(), Scene(), m_layout.PriceAxis.width());
        m_layoutStale = false;
    }
    return m_layout;
}

QSize CChartPane::sizeHint() const {
    return {400, m_preferredHeight};
}

QSize CChartPane::minimumSizeHint() const {
    return {160, fontMetrics().height() * 4 + 40};
}

void CChartPane::SetPreferredHeight(int height) {
    m_preferredHeight = std::max(minimumSizeHint().height(), height);
    // Only the size hint has changed; this makes the parent layout ask for it again.
    updateGeometry();
}

void CChartPane::paintEvent(QPaintEvent* event) {
    (void)event;
    QPainter painter(this);
    PaintChart(painter, Layout(), Scene(), palette());
    if (hasFocus()) {
        // Keys zoom and pan the chart while it has the focus.
        QColor focus = palette().color(QPalette::Highlight);
        painter.setPen(QPen(focus, 0));
        // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so it is
        // shrunk to keep the right and bottom edges inside the pane.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void CChartPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_layoutStale = true;
}

bool CChartPane::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QStringList texts;
        const ChartScene scene = Scene();
        for (const browser::PlacedMark* mark : MarksAt(Layout(), scene, help->pos()))
            texts << QString::fromUtf8(mark->Text.data(), static_cast<qsizetype>(mark->Text.size()));
        if (texts.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), texts.join(u'\n'), this);
        }
        return true;
    }
    return QWidget::event(event);
}

void CChartPane::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressAt = event->position().toPoint();
    // A drag is measured from the press, not from the last move, so small errors do not add up.
    m_pressFirst = m_viewport.First();
    m_dragging = false;
}

void CChartPane::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (m_pressAt && (event->buttons() & Qt::LeftButton)) {
        // Until the pointer has moved this far the press still counts as a click, so an unsteady
        // hand can pick a bar.
        if (!m_dragging && (at - *m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragging = true;
            setCursor(Qt::ClosedHandCursor);
        }
        if (m_dragging) {
            // The bars follow the pointer.
            const int width = std::max(1, Layout().Price.width());
            // With 100 bars over 500 pixels, a drag of 50 pixels to the left gives 50 * 100 / 500
            // = 10 bars towards the newer end.
            const double bars = (m_pressAt->x() - at.x()) * m_viewport.Count() / width;
            // Pan takes a distance, so the goal is turned into one from the present start: pressed
            // at 40 and dragged by 10, a view already at 47 pans by 3.
            m_viewport.Pan(m_pressFirst + bars - m_viewport.First());
            m_pointer = at;
            ViewChanged();
            return;
        }
    }
    m_pointer = at;
    update();
}

void CChartPane::mouseReleaseEvent(QMouseEvent* event) {
    // The second press of a double-click arrives as a double-click event and leaves m_pressAt
    // empty, so its release ends here and emits no second BarClicked.
    if (event->button() != Qt::LeftButton || !m_pressAt) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool dragged = m_dragging;
    m_pressAt.reset();
    m_dragging = false;
    setCursor(Qt::CrossCursor);
    if (dragged) {
        update();
        return;
    }
    const QPoint at = event->position().toPoint();
    if (!Layout().InPlots(at)) return;
    const std::int32_t bar = Layout().BarAt(Scene(), at);
    if (bar >= 0) emit BarClicked(bar);
}

void CChartPane::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        ShowAll();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void CChartPane::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    const ChartLayout& layout = Layout();
    if (delta.y() != 0) {
        // Qt reports 120 units for one notch of a common wheel; finer devices send fractions of
        // it.
        const double notches = delta.y() / 120.0;
        const double anchor = browser::XToBarPosition(m_viewport, layout.Price.width(),
                                                      event->position().x() - layout.Price.left());
        // One notch up gives 1.25 to the power -1, or 0.8, and so fewer bars in view; half a notch
        // gives about 0.89, and two halves make one whole.
        ZoomAround(anchor, std::pow(kZoomStep, -notches));
    } else if (delta.x() != 0) {
        Pan(-delta.x() / 120.0 * std::max(1.0, m_viewport.Count() * kPanShare));
    }
    event->accept();
}

double CChartPane::KeyZoomAnchor() const {
    const ChartLayout& layout = Layout();
    if (m_pointer && layout.InPlots(*m_pointer))
        return browser::XToBarPosition(m_viewport, layout.Price.width(),
                                       m_pointer->x() - layout.Price.left());
    // Bar n spans the positions n to n + 1, so bar 12 is anchored at 12.5. A current bar out of
    // view is passed over for the middle of the stretch.
    if (m_currentBar >= 0 && m_viewport.Shows(m_currentBar)) return m_currentBar + 0.5;
    return m_viewport.First() + m_viewport.Count() / 2.0;
}

void CChartPane::keyPressEvent(QKeyEvent* event) {
    // Rounded so that the arrow keys move by whole bars: 37 bars in view give a step of 4, and 5
    // bars give 1.
    const double step = std::max(1.0, std::round(m_viewport.Count() * kPanShare));
    switch (event->key()) {
        case Qt::Key_Plus:
        // Plus and equals share a key on many keyboards, as do minus and underscore, so both are
        // taken with or without Shift.
        case Qt::Key_Equal:
            ZoomAround(KeyZoomAnchor(), 1.0 / kZoomStep);
            break;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            ZoomAround(KeyZoomAnchor(), kZoomStep);
            break;
        case Qt::Key_Left:
            Pan(-step);
            break;
        case Qt::Key_Right:
            Pan(step);
            break;
        case Qt::Key_Home:
            m_viewport.Home();
            ViewChanged();
            break;
        case Qt::Key_End:
            m_viewport.End();
            ViewChanged();
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void CChartPane::leaveEvent(QEvent* event) {
    // Otherwise the cross-hair would stay behind and KeyZoomAnchor would go on using the old
    // place.
    m_pointer.reset();
    update();
    QWidget::leaveEvent(event);
}

}  // namespace shell
