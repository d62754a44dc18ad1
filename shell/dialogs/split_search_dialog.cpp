/*
 * Runs a split search over the browser's securities and keeps the results as list lines that can
 * be sorted, filtered, shown and applied. OnSearch runs the search to its end before it returns;
 * the filler observes it, appending lines and collecting chart marks. What a line stands for is
 * kept in its item data, and the later steps read that, not the line's text. While m_searching is
 * set, the window can't be closed and its lines can't be acted on. m_searchedDirectory ties the
 * lines to the portfolio they came from.
 */
#include "shell/dialogs/split_search_dialog.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <vector>

#include "editing/analysis/split_search.h"
#include "qfile/date_time.h"
#include "shell/commands/security_browser.h"
#include "shell/display_options.h"
#include "shell/status_panes.h"
#include "shell/ui_seams.h"

namespace shell {
namespace {

// A candidate line carries its security's key, the newer bar's day and the ratio.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kDayRole = Qt::UserRole + 1;
constexpr int kNewSharesRole = Qt::UserRole + 2;
constexpr int kOldSharesRole = Qt::UserRole + 3;
constexpr int kFoundRole = Qt::UserRole + 4;  // every line: its place in the order found
constexpr int kNameRole = Qt::UserRole + 5;   // a candidate's symbol as shown

// The text doubles as the filter's key: FillRatioFilter stores it with each entry and
// ArrangeResults compares it with each candidate's, so both must build it here. 2 and 1 give "2
// for 1".
QString RatioText(int newShares, int oldShares) {
    return CSplitSearchDlg::tr("%1 for %2").arg(newShares).arg(oldShares);
}

QString CandidateText(const editing::SplitCandidate& candidate) {
    return CSplitSearchDlg::tr("%1 possible %2 for %3 split on %4")
        .arg(DecodeName(candidate.Symbol))
        .arg(candidate.Ratio.NewShares)
        .arg(candidate.Ratio.OldShares)
        .arg(FormatShownDate(candidate.Day));
}

// The wait cursor for as long as a search runs; restored before any message box.
class WaitCursor {
  public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { Restore(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    // Does its work once. Qt keeps override cursors on a stack, so a second restore, from the
    // destructor after an explicit call, could take off a cursor set by someone else.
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
    // The list and the status widget are held by reference and must outlive the filler.
    SplitSearchFiller(QListWidget& list, std::function<void(const QString&)> setStatus, QWidget& status,
                      std::chrono::milliseconds interval)
        : m_list(list), m_setStatus(std::move(setStatus)), m_status(status), m_interval(interval) {
        // Started here so that the first Push has a time to measure from; unless forced, the first
        // paint comes one interval after construction at the earliest.
        m_sincePush.start();
    }

    void CandidateFound(const editing::SplitCandidate& candidate) override {
        const QString text = CandidateText(candidate);
        // On the chart: a split lies between two days, so its mark is on the first bar of the newer.
        browser::SecurityMark mark;
        mark.Key = candidate.Symbol;
        mark.Mark.Day = candidate.Day;
        mark.Mark.Text = text.toStdString();
        Marks.push_back(std::move(mark));
        auto* item = new QListWidgetItem(text);
        // Kept as bytes, not as a QString, so that the key comes back unchanged when the line is
        // used; the decoded name is only for showing and sorting.
        item->setData(kKeyRole, QByteArray::fromStdString(candidate.Symbol));
        item->setData(kDayRole, static_cast<int>(candidate.Day));
        item->setData(kNewSharesRole, candidate.Ratio.NewShares);
        item->setData(kOldSharesRole, candidate.Ratio.OldShares);
        item->setData(kNameRole, DecodeName(candidate.Symbol));
        // The count before the line is added is its place: the first line gets 0, the next 1.
        // Unreadable securities are numbered in the same sequence, so sorting by this role
        // restores the list as it was found.
        item->setData(kFoundRole, m_list.count());
        m_list.addItem(item);
        Push(false);
    }

    // Listed in its place, without a security to show: the search goes on.
    void SecurityUnreadable(const editing::UnreadSecurity& security) override {
        auto* item =
            new QListWidgetItem(CSplitSearchDlg::tr("%1 could not be read: %2")
                                    .arg(DecodeName(security.Name), QString::fromStdString(security.Reason)));
        // No key is set, and that is what IsCandidate goes by: the line can't be shown or applied,
        // and no ratio filter hides it.
        item->setData(kFoundRole, m_list.count());
        m_list.addItem(item);
        Push(false);
    }

    // The label's text changes for each security, but the screen shows only the names that are
    // current when Push lets a paint through.
    void SecurityFinished(const std::string& name) override {
        m_setStatus(DecodeName(name));
        Push(false);
    }

    std::vector<browser::SecurityMark> Marks;

    // With an interval of 40 ms, a call 39 ms after the last paint returns and one at 40 ms
    // paints. What a skipped call left unpainted is shown by a later one, or by a forced call at
    // the end. An interval of 0 paints on every call.
    void Push(bool always) {
        if (!always && m_sincePush.elapsed() < m_interval.count()) return;
        // repaint() paints at once, where update() would only queue an event that has to wait for
        // the search to end. The lines are drawn on the viewport, so it is the viewport that must
        // be repainted.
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
    // The window has to be created with new, and whoever keeps a pointer to it needs one that
    // notices the deletion, such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);

    m_search = new QPushButton(tr("Search"), this);
    m_search->setObjectName(QStringLiteral("1024"));
    m_close = new QPushButton(tr("Close"), this);
    m_close->setObjectName(QStringLiteral("IDCANCEL"));
    // Search is what the window is opened for; once a search has run, Close.
    m_search->setDefault(true);
    // A button with autoDefault takes over as the default when it gets the focus. With it off on
    // all three buttons, setDefault alone decides what Enter presses.
    m_search->setAutoDefault(false);
    m_close->setAutoDefault(false);
    m_apply = new QPushButton(tr("Apply Split..."), this);
    m_apply->setObjectName(QStringLiteral("ApplySplit"));
    m_apply->setAutoDefault(false);
    m_apply->setEnabled(false);
    m_apply->setToolTip(tr("Open Quotes > Split for the selected line's security, date and ratio"));
    connect(m_search, &QPushButton::clicked, this, &CSplitSearchDlg::OnSearch);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // The current line is looked up at the click, not when connecting; OnApplySplit itself turns
    // away a null or unreadable line.
    connect(m_apply, &QPushButton::clicked, this, [this] { OnApplySplit(m_list->currentItem()); });

    auto* group = new QGroupBox(tr("Search Results"), this);
    m_statusLabel = new QLabel(group);
    m_statusLabel->setObjectName(QStringLiteral("1028"));
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_list = new QListWidget(group);
    m_list->setObjectName(QStringLiteral("1023"));
    // ArrangeResults alone sets the order. A list that sorted itself would move lines as they are
    // added.
    m_list->setSortingEnabled(false);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CSplitSearchDlg::OnResultActivated);
    // The signal also passes the previous line, which is dropped here. A null line, as when the
    // list is emptied, turns the button off.
    connect(m_list, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item) { m_apply->setEnabled(IsCandidate(item) && !m_searching); });
    // A line's own menu offers the same.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // For a scroll area the point arrives in viewport coordinates. itemAt expects those, and
        // the menu's position has to be mapped from the viewport too, not from the list with its
        // frame.
        QListWidgetItem* item = m_list->itemAt(at);
        if (!IsCandidate(item)) return;
        QMenu menu(this);
        QAction* apply = menu.addAction(tr("Apply Split..."));
        if (menu.exec(m_list->viewport()->mapToGlobal(at)) == apply) OnApplySplit(item);
    });
    m_order = new QComboBox(group);
    m_order->setObjectName(QStringLiteral("SplitOrder"));
    // "as found" must stay at index 0, because OnSearch returns to it by index; elsewhere the
    // order is found by the enum value stored with the entry.
    m_order->addItem(tr("as found"), static_cast<int>(ResultOrder::Found));
    m_order->addItem(tr("security"), static_cast<int>(ResultOrder::Security));
    m_order->addItem(tr("date"), static_cast<int>(ResultOrder::Date));
    m_order->addItem(tr("ratio"), static_cast<int>(ResultOrder::Ratio));
    m_ratio = new QComboBox(group);
    m_ratio->setObjectName(QStringLiteral("SplitRatio"));
    // An empty text as data means no filter. OnSearch puts this entry back first, and
    // SetRatioFilter falls back to index 0.
    m_ratio->addItem(tr("all"), QString());
    m_count = new QLabel(group);
    m_count->setObjectName(QStringLiteral("SplitCount"));
    m_count->setTextFormat(Qt::PlainText);
    auto* orderLabel = new QLabel(tr("S&ort by:"), group);
    orderLabel->setBuddy(m_order);
    auto* ratioLabel = new QLabel(tr("Ra&tio:"), group);
    ratioLabel->setBuddy(m_ratio);
    // Connected only now that both boxes have their entries and m_count exists: the first entry
    // added to an empty box changes its index, and ArrangeResults uses all of these widgets.
    connect(m_order, &QComboBox::currentIndexChanged, this, [this] { ArrangeResults(); });
    connect(m_ratio, &QComboBox::currentIndexChanged, this, [this] { ArrangeResults(); });
    auto* arrange = new QHBoxLayout;
    arrange->addWidget(orderLabel);
    arrange->addWidget(m_order);
    arrange->addSpacing(12);
    arrange->addWidget(ratioLabel);
    arrange->addWidget(m_ratio);
    arrange->addStretch(1);
    arrange->addWidget(m_count);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_statusLabel);
    groupLayout->addLayout(arrange);
    groupLayout->addWidget(m_list, 1);

    auto* notice = new QLabel(tr("Search results should be confirmed before editing data."), this);
    notice->setAlignment(Qt::AlignCenter);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_search);
    buttons->addWidget(m_close);
    buttons->addStretch(1);
    auto* applying = new QHBoxLayout;
    applying->addStretch(1);
    applying->addWidget(m_apply);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(group, 1);
    layout->addLayout(applying);
    layout->addWidget(notice);

    // Room for a line of a long symbol and a dozen lines, so the list rarely needs the scroll bar's
    // help for the width.
    const QFontMetrics metrics(m_list->font());
    m_list->setMinimumSize(
        metrics.horizontalAdvance(QStringLiteral("MMMMMMMMMMMM possible 4 for 3 split on 00/00/0000")),
        metrics.lineSpacing() * 12);
    setTabOrder(m_search, m_close);
    setTabOrder(m_close, m_list);
    setTabOrder(m_list, m_apply);
    ArrangeResults();

    // Paired with LowerFlag: m_flagRaised starts out true, so the flag is taken back once however
    // the window ends.
    if (m_browser) m_browser->SetSplitSearchOpen(true);
}

// Covers deletion without done(), as when the owner is destroyed. After done() the flag is already
// down and this does nothing.
CSplitSearchDlg::~CSplitSearchDlg() {
    LowerFlag();
}

void CSplitSearchDlg::LowerFlag() {
    if (m_flagRaised && m_browser) m_browser->SetSplitSearchOpen(false);
    m_flagRaised = false;
}

// Close, Escape and the title bar all come here through reject(), so this one test holds for each
// of them.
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
    {
        // A new search lists in the order found, every ratio.
        const QSignalBlocker orderBlocker(m_order);
        const QSignalBlocker ratioBlocker(m_ratio);
        // With signals on, each of these changes could run ArrangeResults on a half-reset window.
        m_order->setCurrentIndex(0);
        m_ratio->clear();
        m_ratio->addItem(tr("all"), QString());
    }
    m_order->setEnabled(false);
    m_ratio->setEnabled(false);
    m_count->clear();
    // Noted at the start, because the browser may show another portfolio by the time a line is
    // used; OnResultActivated and OnApplySplit compare against it.
    m_searchedDirectory = m_browser->PortfolioDirectory();
    const std::vector<editing::SplitSearchSecurity> securities = m_browser->Securities();

    m_searching = true;
    WaitCursor wait;
    // The status goes through TransferStatus, so StatusText() follows the search along with the
    // label.
    SplitSearchFiller filler(
        *m_list, [this](const QString& text) { TransferStatus(text); }, *m_statusLabel, m_repaintInterval);
    const editing::SplitSearchResult result = SearchSplits(m_searchedDirectory, securities, filler);
    // Must be cleared before ArrangeResults, which leaves the count blank while it is set.
    m_searching = false;
    m_order->setEnabled(true);
    m_ratio->setEnabled(true);
    FillRatioFilter();
    ArrangeResults();
    m_search->setDefault(false);
    m_close->setDefault(true);
    // While m_searching was set the currentItemChanged handler kept the button off, so its state
    // is worked out anew here.
    m_apply->setEnabled(IsCandidate(m_list->currentItem()));

    // The marks are handed over after a read error too, since the lines found before it stay in
    // the list. With NoStorage the browser's marks are left alone. Moving them out is fine, as the
    // filler is used only for painting from here on.
    if (result.End != editing::SplitSearchEnd::NoStorage)
        m_browser->SetChartMarks(browser::MarkSource::SplitSearch, m_searchedDirectory,
                                 std::move(filler.Marks));
    if (result.End == editing::SplitSearchEnd::NoStorage) {
        wait.Restore();
        shell::BarvaneMessageBox(tr("Too many bars"), shell::MB_OK, this);
        return;
    }
    if (result.End == editing::SplitSearchEnd::ReadError) {
        // Paints what the interval has held back before the message box opens.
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
    if (!IsCandidate(item)) return;
    const std::string key = item->data(kKeyRole).toByteArray().toStdString();
    const auto day = static_cast<qfile::DayNumber>(item->data(kDayRole).toInt());
    const QString shownKey = DecodeName(key);
    // The directory is compared first and || stops there, so the key is never selected in a
    // different portfolio that happens to list the same one.
    if (m_browser->PortfolioDirectory() != m_searchedDirectory || !m_browser->SelectSecurity(key)) {
        shell::BarvaneMessageBox(tr("%1 is not listed in the portfolio on display.").arg(shownKey),
                                 shell::MB_OK | shell::MB_ICONEXCLAMATION, this);
        return;
    }
    // The security is selected by now and stays so even if the bar is gone; only the day is
    // reported as missing.
    if (!m_browser->SelectQuoteDay(day)) {
        shell::BarvaneMessageBox(tr("%1 has no bar dated %2 any more.").arg(shownKey, FormatShownDate(day)),
                                 shell::MB_OK | shell::MB_ICONEXCLAMATION, this);
    }
}

// Changing the index runs ArrangeResults through the box's signal; choosing the order already set
// does nothing.
void CSplitSearchDlg::SetResultOrder(ResultOrder order) {
    m_order->setCurrentIndex(m_order->findData(static_cast<int>(order)));
}

void CSplitSearchDlg::SetRatioFilter(const QString& ratio) {
    // A ratio that is not among those found gives -1, which falls back to showing all.
    const int at = m_ratio->findData(ratio);
    m_ratio->setCurrentIndex(at < 0 ? 0 : at);
}

QString CSplitSearchDlg::CountText() const {
    return m_count->text();
}

// Only adds entries, so the box must have been cut back to "all" first, as OnSearch does. The
// largest ratio comes first: 3 for 1 (3.0), 2 for 1 (2.0), 3 for 2 (1.5).
void CSplitSearchDlg::FillRatioFilter() {
    std::vector<std::pair<double, QString>> ratios;
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        if (!IsCandidate(item)) continue;
        const int newShares = item->data(kNewSharesRole).toInt();
        const int oldShares = item->data(kOldSharesRole).toInt();
        const QString text = RatioText(newShares, oldShares);
        // Ratios are told apart by their text, not their value: 4 for 2 and 2 for 1 would be two
        // entries, though both come to 2.0. A ratio with 0 old shares counts as 0.0, which avoids
        // the division and puts it last among positive ones.
        if (std::none_of(ratios.begin(), ratios.end(), [&](const auto& r) { return r.second == text; }))
            ratios.emplace_back(oldShares != 0 ? static_cast<double>(newShares) / oldShares : 0.0, text);
    }
    std::sort(ratios.begin(), ratios.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const QSignalBlocker blocker(m_ratio);
    for (const auto& [value, text] : ratios) m_ratio->addItem(text, text);
}

void CSplitSearchDlg::ArrangeResults() {
    const auto order = static_cast<ResultOrder>(m_order->currentData().toInt());
    const QString ratio = m_ratio->currentData().toString();
    // Remembered before the lines come out, because removing them changes the current line. The
    // item itself lives on, so the pointer can be used again below.
    QListWidgetItem* current = m_list->currentItem();
    // takeItem hands ownership to the caller, so every item collected here has to go back into the
    // list in the loop below, or it would leak.
    std::vector<QListWidgetItem*> items;
    while (m_list->count() > 0) items.push_back(m_list->takeItem(0));
    auto value = [](const QListWidgetItem* item) {
        const int oldShares = item->data(kOldSharesRole).toInt();
        return oldShares != 0 ? item->data(kNewSharesRole).toDouble() / oldShares : 0.0;
    };
    // Lines of securities that could not be read stand after the candidates, in the order found.
    std::stable_sort(items.begin(), items.end(), [&](const QListWidgetItem* a, const QListWidgetItem* b) {
        const bool ca = IsCandidate(a);
        const bool cb = IsCandidate(b);
        // Past this line the two are of the same kind unless the order is Found, so the next test
        // needs to look at only one of them.
        if (order != ResultOrder::Found && ca != cb) return ca;
        if (order == ResultOrder::Found || !ca)
            return a->data(kFoundRole).toInt() < b->data(kFoundRole).toInt();
        // Equal lines answer false both ways, and the stable sort then keeps the sequence they had
        // in the list. Sorting by security and then by date therefore leaves the lines of one day
        // ordered by security.
        switch (order) {
            case ResultOrder::Security:
                return QString::compare(a->data(kNameRole).toString(), b->data(kNameRole).toString(),
                                        Qt::CaseInsensitive) < 0;
            case ResultOrder::Date:
                return a->data(kDayRole).toInt() < b->data(kDayRole).toInt();
            case ResultOrder::Ratio:
                return value(a) > value(b);
            case ResultOrder::Found:
                break;
        }
        return false;
    });
    int candidates = 0;
    int shown = 0;
    for (QListWidgetItem* item : items) {
        // An item can be hidden only once it belongs to a list, so adding it comes before
        // setHidden.
        m_list->addItem(item);
        if (!IsCandidate(item)) continue;
        ++candidates;
        const bool match = ratio.isEmpty() || RatioText(item->data(kNewSharesRole).toInt(),
                                                        item->data(kOldSharesRole).toInt()) == ratio;
        item->setHidden(!match);
        if (match) ++shown;
    }
    // The same line stays current through a change of order or filter, and is scrolled into view
    // at its new place.
    if (current != nullptr) {
        m_list->setCurrentItem(current);
        m_list->scrollToItem(current);
    }
    // A list of nothing but unreadable securities gets past this test and is counted as zero
    // candidates, in the plural.
    if (m_searching || m_list->count() == 0) {
        m_count->clear();
        return;
    }
    const QString count =
        (candidates == 1 ? tr("%1 candidate") : tr("%1 candidates")).arg(GroupedNumber(candidates));
    m_count->setText(shown == candidates ? count : tr("%1 of %2").arg(GroupedNumber(shown), count));
}

// data() gives an invalid QVariant for a role that was never set, and only CandidateFound sets
// kKeyRole. Null is answered with false, so currentItem() and itemAt() can be passed in unchecked.
bool CSplitSearchDlg::IsCandidate(const QListWidgetItem* item) {
    return item != nullptr && item->data(kKeyRole).isValid();
}

void CSplitSearchDlg::OnApplySplit(QListWidgetItem* item) {
    if (!IsCandidate(item) || m_searching || !m_browser) return;
    const std::string key = item->data(kKeyRole).toByteArray().toStdString();
    const auto day = static_cast<qfile::DayNumber>(item->data(kDayRole).toInt());
    const QString shownKey = DecodeName(key);
    if (m_browser->PortfolioDirectory() != m_searchedDirectory) {
        shell::BarvaneMessageBox(tr("%1 is not listed in the portfolio on display.").arg(shownKey),
                                 shell::MB_OK | shell::MB_ICONEXCLAMATION, this);
        return;
    }
    // Unlike OnResultActivated, this does not select the security first: key, day and ratio go to
    // the browser in one call, and false is reported as a missing bar.
    if (!m_browser->ApplySplit(key, day, item->data(kNewSharesRole).toInt(),
                               item->data(kOldSharesRole).toInt()))
        shell::BarvaneMessageBox(tr("%1 has no bar dated %2 any more.").arg(shownKey, FormatShownDate(day)),
                                 shell::MB_OK | shell::MB_ICONEXCLAMATION, this);
}

bool CSplitSearchDlg::eventFilter(QObject* watched, QEvent* event) {
    // Enter on a result line shows it; it must not reach the dialog, where it would press Close.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            m_list->currentItem() != nullptr) {
            OnResultActivated(m_list->currentItem());
            // Ends the event here, so the list does not see the key either. With no current line,
            // Enter is passed on as usual.
            return true;
        }
    }
    return shell::CCenteredDialog::eventFilter(watched, event);
}

}  // namespace shell
