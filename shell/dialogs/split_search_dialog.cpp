#include "shell/dialogs/split_search_dialog.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "editing/split_search.h"
#include "qfile/date_time.h"
#include "shell/commands/security_browser.h"
#include "shell/ui_seams.h"

namespace shell {
namespace {

constexpr int kKeyRole = Qt::UserRole;
constexpr int kDayRole = Qt::UserRole + 1;

QString FromBytes(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The wait cursor for as long as a search runs; restored before any message box.
class WaitCursor {
  public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { Restore(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void Restore() {
        if (m_set) QGuiApplication::restoreOverrideCursor();
        m_set = false;
    }

  private:
    bool m_set = true;
};

// Fills the window as the search goes: each candidate line at the end of the list, each searched
// security's name in the status line. The search processes no events, so what changed is painted
// right away, but not more often than the interval allows: painting every line would slow a search
// of a noisy portfolio down far more than the search itself takes.
class SplitSearchFiller : public editing::SplitSearchObserver {
  public:
    SplitSearchFiller(QListWidget& list, std::function<void(const QString&)> setStatus, QWidget& status,
                      std::chrono::milliseconds interval)
        : m_list(list), m_setStatus(std::move(setStatus)), m_status(status), m_interval(interval) {
        m_sincePush.start();
    }

    void CandidateFound(const editing::SplitCandidate& candidate) override {
        auto* item = new QListWidgetItem(FromBytes(candidate.Line));
        item->setData(kKeyRole, QByteArray::fromStdString(candidate.Symbol));
        item->setData(kDayRole, static_cast<unsigned>(candidate.Day));
        m_list.addItem(item);
        Push(false);
    }

    void SecurityFinished(const std::string& name) override {
        m_setStatus(FromBytes(name));
        Push(false);
    }

    void Push(bool always) {
        if (!always && m_sincePush.elapsed() < m_interval.count()) return;
        m_list.viewport()->repaint();
        m_status.repaint();
        m_sincePush.restart();
    }

  private:
    QListWidget& m_list;
    std::function<void(const QString&)> m_setStatus;
    QWidget& m_status;
    std::chrono::milliseconds m_interval;
    QElapsedTimer m_sincePush;
};

}  // namespace

CSplitSearchDlg::CSplitSearchDlg(std::shared_ptr<SecurityBrowser> browser, QWidget* owner)
    : shell::CCenteredDialog(owner), m_browser(std::move(browser)) {
    setObjectName(QStringLiteral("109"));
    setWindowTitle(tr("Split Search"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    m_search = new QPushButton(tr("Search"), this);
    m_search->setObjectName(QStringLiteral("1024"));
    m_close = new QPushButton(tr("Close"), this);
    m_close->setObjectName(QStringLiteral("IDCANCEL"));
    m_close->setDefault(true);
    connect(m_search, &QPushButton::clicked, this, &CSplitSearchDlg::OnSearch);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    auto* group = new QGroupBox(tr("Search Results"), this);
    m_statusLabel = new QLabel(group);
    m_statusLabel->setObjectName(QStringLiteral("1028"));
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_list = new QListWidget(group);
    m_list->setObjectName(QStringLiteral("1023"));
    m_list->setSortingEnabled(false);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CSplitSearchDlg::OnResultActivated);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_statusLabel);
    groupLayout->addWidget(m_list, 1);

    auto* notice = new QLabel(tr("Search results should be confirmed before editing data."), this);
    notice->setAlignment(Qt::AlignCenter);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_search);
    buttons->addWidget(m_close);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(group, 1);
    layout->addWidget(notice);

    // Room for a line of a long symbol and a dozen lines, so the list rarely needs the scroll bar's
    // help for the width.
    const QFontMetrics metrics(m_list->font());
    m_list->setMinimumSize(
        metrics.horizontalAdvance(QStringLiteral("MMMMMMMMMMMM possible 4 for 3 split on 00/00/00")),
        metrics.lineSpacing() * 12);
    setTabOrder(m_search, m_close);
    setTabOrder(m_close, m_list);

    if (m_browser) m_browser->SetSplitSearchOpen(true);
}

CSplitSearchDlg::~CSplitSearchDlg() {
    LowerFlag();
}

void CSplitSearchDlg::LowerFlag() {
    if (m_flagRaised && m_browser) m_browser->SetSplitSearchOpen(false);
    m_flagRaised = false;
}

void CSplitSearchDlg::done(int result) {
    // Nothing closes the window under a running search.
    if (m_searching) return;
    LowerFlag();
    shell::CCenteredDialog::done(result);
}

void CSplitSearchDlg::TransferStatus(const QString& text) {
    m_status = text;
    m_statusLabel->setText(m_status);
}

void CSplitSearchDlg::OnSearch() {
    if (m_searching || !m_browser) return;
    m_list->clear();
    m_searchedDirectory = m_browser->PortfolioDirectory();
    const std::vector<editing::SplitSearchSecurity> securities = m_browser->Securities();

    m_searching = true;
    WaitCursor wait;
    SplitSearchFiller filler(
        *m_list, [this](const QString& text) { TransferStatus(text); }, *m_statusLabel, m_repaintInterval);
    const editing::SplitSearchResult result = SearchSplits(m_searchedDirectory, securities, filler);
    m_searching = false;

    if (result.End == editing::SplitSearchEnd::NoStorage) {
        wait.Restore();
        shell::BarvaneMessageBox(tr("Too many bars"), shell::MB_OK, this);
        return;
    }
    if (result.End == editing::SplitSearchEnd::ReadError) {
        filler.Push(true);
        wait.Restore();
        shell::BarvaneMessageBox(tr("Error in SplitSearch bars read"), shell::MB_OK, this);
        return;
    }
    TransferStatus(tr("Done search"));
    filler.Push(true);
    wait.Restore();
    shell::MessageBeep(shell::MB_ICONASTERISK);
    if (!result.Found) shell::BarvaneMessageBox(tr("No candidate splits found"), shell::MB_OK, this);
}

void CSplitSearchDlg::OnResultActivated(QListWidgetItem* item) {
    if (item == nullptr || m_searching || !m_browser) return;
    const std::string key = item->data(kKeyRole).toByteArray().toStdString();
    const auto day = static_cast<qfile::DayNumber>(item->data(kDayRole).toUInt());
    const QString shownKey = FromBytes(key);
    if (m_browser->PortfolioDirectory() != m_searchedDirectory || !m_browser->SelectSecurity(key)) {
        shell::BarvaneMessageBox(tr("%1 is not listed in the portfolio on display.").arg(shownKey),
                                 shell::MB_OK | shell::MB_ICONEXCLAMATION, this);
        return;
    }
    if (!m_browser->SelectQuoteDay(day)) {
        const QString date = FromBytes(qfile::FormatDateText(day, qfile::DateOrder::MM_DD_YY, '/'));
        shell::BarvaneMessageBox(tr("%1 has no bar dated %2 any more.").arg(shownKey, date),
                                 shell::MB_OK | shell::MB_ICONEXCLAMATION, this);
    }
}

bool CSplitSearchDlg::eventFilter(QObject* watched, QEvent* event) {
    // Enter on a result line shows it; it must not reach the dialog, where it would press Close.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            m_list->currentItem() != nullptr) {
            OnResultActivated(m_list->currentItem());
            return true;
        }
    }
    return shell::CCenteredDialog::eventFilter(watched, event);
}

}  // namespace shell
