#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <string>

#include "shell/dialogs/centered_dialog.h"

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace shell {

class SecurityBrowser;

// "Split Search": a modeless window beside the main window. Search walks every security of the
// portfolio on display and lists, in the order found, each pair of bars that looks like an
// unrecorded split (and each security that could not be read), and marks each candidate on its
// security's chart; the status line names the security last searched. Double-clicking a line, or
// Enter on it, shows that security's bars with the line's day current, and the window stays open;
// "Apply Split..." opens Quotes > Split there with the line's ratio. Search is the default button
// until a search has run, Close after. Close (or Escape, or the title bar) lowers the view's
// split-search flag and the window deletes itself.
class CSplitSearchDlg : public shell::CCenteredDialog {
    Q_OBJECT
  public:
    // The list and status line are pushed to the screen at most this often while a search runs,
    // and always at its end.
    static constexpr std::chrono::milliseconds kDefaultRepaintInterval{40};

    CSplitSearchDlg(std::shared_ptr<SecurityBrowser> browser, QWidget* owner);
    ~CSplitSearchDlg() override;

    const QString& StatusText() const { return m_status; }
    void SetRepaintInterval(std::chrono::milliseconds interval) { m_repaintInterval = interval; }

    // The Search button.
    void OnSearch();
    // Shows the security and day of a result line in the browser.
    void OnResultActivated(QListWidgetItem* item);
    // "Apply Split..." (a button, and each candidate line's own menu): Quotes > Split for the line's
    // security on its day, with its ratio filled in.
    void OnApplySplit(QListWidgetItem* item);

    // The results' order ("Sort by": as found, by security, by date, by ratio, the largest first) and
    // the ratio they are filtered to ("Ratio": all, or one of those found); the count says how many
    // candidates show ("12 candidates", "3 of 12 candidates").
    enum class ResultOrder { Found, Security, Date, Ratio };
    void SetResultOrder(ResultOrder order);
    void SetRatioFilter(const QString& ratio);  // "2 for 1"; empty for all
    QString CountText() const;

  public slots:
    void done(int result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // A line of a split candidate (not one of a security that could not be read).
    static bool IsCandidate(const QListWidgetItem* item);
    void TransferStatus(const QString& text);
    void LowerFlag();
    // Puts the lines in the chosen order and hides those of another ratio; counts what shows.
    void ArrangeResults();
    // The ratios found, for the filter.
    void FillRatioFilter();

    std::shared_ptr<SecurityBrowser> m_browser;
    std::chrono::milliseconds m_repaintInterval = kDefaultRepaintInterval;
    QString m_status;
    std::string m_searchedDirectory;
    bool m_searching = false;
    bool m_flagRaised = true;
    QPushButton* m_search;
    QPushButton* m_close;
    QPushButton* m_apply;
    QListWidget* m_list;
    QComboBox* m_order;
    QComboBox* m_ratio;
    QLabel* m_count;
    QLabel* m_statusLabel;
};

}  // namespace shell
