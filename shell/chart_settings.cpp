/*
 * Keeps the chart pane's visibility, height and style in the settings file and restores them when
 * the pane is placed in its splitter. The height has to wait until the splitter has a size, so a
 * FirstHeight object applies it later; after that a one-shot timer writes it back when the
 * splitter is moved. Each save starts from a fresh load, so that changing one value keeps the
 * others.
 */
#include "shell/chart_settings.h"

#include <QEvent>
#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <algorithm>

#include "shell/chart_pane.h"
#include "shell/ini_format.h"
#include "shell/ui_seams.h"

namespace shell {
namespace {

const QString kVisibleKey = QStringLiteral("Chart/Visible");
const QString kHeightKey = QStringLiteral("Chart/Height");
const QString kStyleKey = QStringLiteral("Chart/Style");

// A moved splitter is written once the moving has stopped for this long.
constexpr int kSaveDelayMs = 300;

// Gives the pane its height once the splitter has laid out its own, and then lets go: from there on
// the grid takes whatever height the window gains or loses.
class FirstHeight : public QObject {
  public:
    // The splitter is the parent and deletes this object if no resize ever comes; otherwise Apply
    // ends its life.
    FirstHeight(QSplitter& splitter, CChartPane& pane, int height)
        : QObject(&splitter), m_splitter(splitter), m_pane(pane), m_height(height) {
        splitter.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_splitter && event->type() == QEvent::Resize && m_splitter.height() > 0) {
            // Removed at the first resize that has a height, so later ones leave the user's
            // division alone.
            m_splitter.removeEventFilter(this);
            // The splitter shares its height out after this event; the pane's share is set then.
            QMetaObject::invokeMethod(
                this, [this] { Apply(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void Apply() {
        const int index = m_splitter.indexOf(&m_pane);
        QList<int> sizes = m_splitter.sizes();
        int total = 0;
        for (int size : sizes) total += size;
        if (index >= 0 && sizes.size() == 2 && total > 0) {
            const int pane = std::clamp(m_height, m_pane.minimumSizeHint().height(), std::max(0, total - 40));
            sizes[index] = pane;
            // The two sizes still add up to the total: of 600 pixels, a pane of 220 leaves 380 for
            // the other widget.
            sizes[1 - index] = total - pane;
            m_splitter.setSizes(sizes);
        }
        deleteLater();
    }

    QSplitter& m_splitter;
    CChartPane& m_pane;
    int m_height;
};

}  // namespace

QString ChartStyleName(ChartStyle style) {
    return style == ChartStyle::Candlesticks ? QStringLiteral("Candlesticks") : QStringLiteral("OHLC");
}

ChartSettings LoadChartSettings() {
    ChartSettings settings;
    const QSettings file(SettingsFilePath(), PlainIniFormat());
    const QString visible = file.value(kVisibleKey).toString();
    if (visible == QLatin1String("0")) settings.Visible = false;
    bool ok = false;
    const int height = file.value(kHeightKey).toString().toInt(&ok);
    // A missing key reads as an empty string and fails toInt, so it leaves Height at 0, as "abc"
    // or "-5" does.
    if (ok && height > 0 && height < 100000) settings.Height = height;
    if (file.value(kStyleKey).toString() == ChartStyleName(ChartStyle::Candlesticks))
        settings.Style = ChartStyle::Candlesticks;
    return settings;
}

bool SaveChartSettings(const ChartSettings& settings) {
    QSettings file(SettingsFilePath(), PlainIniFormat());
    file.setValue(kVisibleKey, settings.Visible ? QStringLiteral("1") : QStringLiteral("0"));
    // A height of 0 is not written, so one already in the file stays.
    if (settings.Height > 0) file.setValue(kHeightKey, QString::number(settings.Height));
    file.setValue(kStyleKey, ChartStyleName(settings.Style));
    // Writes at once; without it the status below could not tell of a failed write.
    file.sync();
    return file.status() == QSettings::NoError;
}

void PlaceChartPane(QSplitter& splitter, CChartPane& pane) {
    const ChartSettings settings = LoadChartSettings();
    pane.SetStyle(settings.Style);
    if (settings.Height > 0) pane.SetPreferredHeight(settings.Height);
    pane.setVisible(settings.Visible);
    new FirstHeight(splitter, pane, settings.Height > 0 ? settings.Height : CChartPane::kDefaultHeight);
    const int index = splitter.indexOf(&pane);
    for (int i = 0; i < splitter.count(); ++i) splitter.setStretchFactor(i, i == index ? 0 : 1);
    splitter.setChildrenCollapsible(false);

    auto* save = new QTimer(&pane);
    save->setSingleShot(true);
    save->setInterval(kSaveDelayMs);
    QObject::connect(save, &QTimer::timeout, &pane, [&pane] {
        // The delay may end after the pane was hidden, and its height then is not one to keep.
        if (!pane.isVisible() || pane.height() <= 0) return;
        // The height the splitter gives back the next time the pane is made.
        pane.SetPreferredHeight(pane.height());
        ChartSettings now = LoadChartSettings();
        now.Height = pane.height();
        SaveChartSettings(now);
    });
    // The overload without arguments is needed, since start(int) would take the splitter's
    // position as its interval. Each move restarts the wait.
    QObject::connect(&splitter, &QSplitter::splitterMoved, save, qOverload<>(&QTimer::start));
}

bool SaveChartPane(const CChartPane& pane) {
    ChartSettings settings = LoadChartSettings();
    // isVisible would also be false while the window around the pane is not shown, and would
    // record a chart the user never hid.
    settings.Visible = !pane.isHidden();
    settings.Style = pane.Style();
    return SaveChartSettings(settings);
}

}  // namespace shell
