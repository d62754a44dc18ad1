#include "shell/chart_settings.h"

#include <QSettings>
#include <QSplitter>
#include <QTimer>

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
    if (ok && height > 0 && height < 100000) settings.Height = height;
    if (file.value(kStyleKey).toString() == ChartStyleName(ChartStyle::Candlesticks))
        settings.Style = ChartStyle::Candlesticks;
    return settings;
}

bool SaveChartSettings(const ChartSettings& settings) {
    QSettings file(SettingsFilePath(), PlainIniFormat());
    file.setValue(kVisibleKey, settings.Visible ? QStringLiteral("1") : QStringLiteral("0"));
    if (settings.Height > 0) file.setValue(kHeightKey, QString::number(settings.Height));
    file.setValue(kStyleKey, ChartStyleName(settings.Style));
    file.sync();
    return file.status() == QSettings::NoError;
}

void PlaceChartPane(QSplitter& splitter, CChartPane& pane) {
    const ChartSettings settings = LoadChartSettings();
    pane.SetStyle(settings.Style);
    if (settings.Height > 0) pane.SetPreferredHeight(settings.Height);
    pane.setVisible(settings.Visible);
    const int index = splitter.indexOf(&pane);
    for (int i = 0; i < splitter.count(); ++i) splitter.setStretchFactor(i, i == index ? 0 : 1);
    splitter.setChildrenCollapsible(false);

    auto* save = new QTimer(&pane);
    save->setSingleShot(true);
    save->setInterval(kSaveDelayMs);
    QObject::connect(save, &QTimer::timeout, &pane, [&pane] {
        if (!pane.isVisible() || pane.height() <= 0) return;
        // The height the splitter gives back the next time the pane is made.
        pane.SetPreferredHeight(pane.height());
        ChartSettings now = LoadChartSettings();
        now.Height = pane.height();
        SaveChartSettings(now);
    });
    QObject::connect(&splitter, &QSplitter::splitterMoved, save, qOverload<>(&QTimer::start));
}

bool SaveChartPane(const CChartPane& pane) {
    ChartSettings settings = LoadChartSettings();
    settings.Visible = !pane.isHidden();
    settings.Style = pane.Style();
    return SaveChartSettings(settings);
}

}  // namespace shell
