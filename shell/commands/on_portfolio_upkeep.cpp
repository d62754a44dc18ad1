/*
 * Copies, moves, removes and converts the selected security, and lists its kept states, by handing
 * the portfolio directory and key to the editing engine. A handler takes the key from the browser,
 * asks in a dialog or message box, calls the engine, gathers the reasons if that failed, and
 * reloads the lists where the shown portfolio changed. The menu and a drag from the symbols grid
 * to the portfolio list meet in CopySecurityTo. The browser's selection is the state they share:
 * CopySecurityTo reads it again instead of being passed a key.
 */
#include "shell/commands/on_portfolio_upkeep.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <filesystem>

#include "editing/engine/kept_states.h"
#include "editing/engine/security_states.h"
#include "editing/series/undo_change.h"
#include "editing/upkeep/security_copy.h"
#include "editing/upkeep/security_move.h"
#include "editing/upkeep/security_remove.h"
#include "editing/upkeep/series_convert.h"
#include "qfile/file_names.h"
#include "qfile/portfolio_index.h"
#include "shell/barvane_view.h"
#include "shell/command_ids.h"
#include "shell/commands/edit_command.h"
#include "shell/commands/security_browser.h"
#include "shell/commands/view_security_browser.h"
#include "shell/dialogs/convert_dialog.h"
#include "shell/dialogs/history_dialog.h"
#include "shell/dialogs/target_portfolio_dialog.h"
#include "shell/grid_adapter.h"
#include "shell/portfolio_discovery.h"
#include "shell/ui_seams.h"

namespace shell {
namespace {

// Looks the text up in the one translation context of these commands; a string without a
// translation comes back as written.
QString Tr(const char* text) {
    return QCoreApplication::translate("shell::OnPortfolioUpkeep", text);
}

// Puts one reason on each line of the message; an empty list gives an empty text.
QString Joined(const std::vector<std::string>& lines) {
    QStringList texts;
    for (const std::string& line : lines) {
        texts << QString::fromStdString(line);
    }
    return texts.join(QLatin1Char('\n'));
}

// Brings a directory to one spelling so that two can be compared as strings: /data/a/../b and
// /data/b/ both end as /data/b/. The path is normalised by its text alone, without resolving
// symbolic links. If no absolute path can be formed, the directory is used as given.
std::string Absolute(const std::string& directory) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(directory, error);
    return qfile::WithTrailingSlash(error ? directory : path.lexically_normal().string());
}

// The portfolios of the view's list other than the one on display.
std::vector<std::string> OtherPortfolios(const CBarvaneView& view) {
    std::vector<std::string> portfolios;
    // The browser wants a view that is not const, hence the cast; here it is only asked for its
    // directory.
    const std::string shown =
        Absolute(ViewSecurityBrowser(const_cast<CBarvaneView&>(view)).PortfolioDirectory());
    QListWidget* list = view.PortfolioList();
    for (int row = 0; row < list->count(); ++row) {
        // Every row of the list has to be a PortfolioListItem, since this cast is unchecked.
        const auto* item = static_cast<const PortfolioListItem*>(list->item(row));
        const std::string directory = qfile::WithTrailingSlash(item->Directory());
        // Compared in absolute form, but returned in the list's own spelling.
        if (Absolute(directory) != shown) {
            portfolios.push_back(directory);
        }
    }
    return portfolios;
}

// Starts the drag of the selected symbols row, and takes its drop on a portfolio of the list.
class SecurityDragAndDrop : public QObject {
  public:
    // Qt delivers the mouse and drop events of a scrolling widget to its viewport, so the filters
    // go there. As a child of the view, this object is deleted with it. Both widgets must exist
    // before it is built.
    explicit SecurityDragAndDrop(CBarvaneView& view) : QObject(&view), m_view(view) {
        view.SymbolsGrid()->viewport()->installEventFilter(this);
        view.PortfolioList()->viewport()->installEventFilter(this);
        view.PortfolioList()->setAcceptDrops(true);
        view.PortfolioList()->viewport()->setAcceptDrops(true);
    }

  protected:
    // Returning true keeps the event from the widget; false lets its usual handling go on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_view.SymbolsGrid()->viewport()) {
            return SymbolsEvent(event);
        }
        if (watched == m_view.PortfolioList()->viewport()) {
            return ListEvent(event);
        }
        return false;
    }

  private:
    // Turns a press and a long enough move into a drag. The press is only noted and then passed
    // on, so the grid can still select the row, and the key is read when the drag starts.
    bool SymbolsEvent(QEvent* event) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            m_pressed = mouse->button() == Qt::LeftButton;
            m_pressAt = mouse->position().toPoint();
        } else if (event->type() == QEvent::MouseMove && m_pressed) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if ((mouse->buttons() & Qt::LeftButton) == 0) {
                // The button came up without a release being seen here, so the press is forgotten.
                m_pressed = false;
            } else if ((mouse->position().toPoint() - m_pressAt).manhattanLength() >=
                       QApplication::startDragDistance()) {
                // Cleared before exec, which does not return until the drag ends, so that no move
                // handled meanwhile or afterwards starts a second drag. With a start distance of
                // 10, moving 6 across and 4 down is just enough to get here.
                m_pressed = false;
                ViewSecurityBrowser browser(m_view);
                const std::optional<std::string> key = browser.SelectedKey();
                if (key) {
                    auto* data = new QMimeData;
                    // Directory and key travel as one value, which ListEvent splits at the first
                    // newline.
                    data->setData(SecurityMimeType,
                                  QByteArray::fromStdString(browser.PortfolioDirectory() + "\n" + *key));
                    // The drag owns the data set on it, and Qt deletes the drag object itself when
                    // the drag is over.
                    auto* drag = new QDrag(m_view.SymbolsGrid());
                    drag->setMimeData(data);
                    // The result goes unused, because the drop handler carries out the copy or
                    // move itself.
                    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
                    return true;
                }
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_pressed = false;
        }
        return false;
    }

    // Answers drags over the portfolio list. Those without the security format return false and
    // stay with the list's own handling.
    bool ListEvent(QEvent* event) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // Enter and move events both derive from QDropEvent, so one cast serves for the two.
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData()->hasFormat(SecurityMimeType)) {
                // Chosen again on each move so that the action follows the Shift key. A plain
                // accept keeps it, where acceptProposedAction would put the proposed action back.
                drag->setDropAction((drag->modifiers() & Qt::ShiftModifier) ? Qt::MoveAction
                                                                            : Qt::CopyAction);
                drag->accept();
                return true;
            }
            return false;
        }
        if (event->type() != QEvent::Drop) {
            return false;
        }
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasFormat(SecurityMimeType)) {
            return false;
        }
        // Null when the drop lands on the empty space below the last row.
        const auto* item =
            static_cast<const PortfolioListItem*>(m_view.PortfolioList()->itemAt(drop->position().toPoint()));
        const QByteArray data = drop->mimeData()->data(SecurityMimeType);
        const qsizetype split = data.indexOf('\n');
        ViewSecurityBrowser browser(m_view);
        // Only a row of the portfolio on display, whose selected row the drag began on.
        if (item == nullptr || split < 0 ||
            Absolute(data.left(split).toStdString()) != Absolute(browser.PortfolioDirectory())) {
            // Refused, yet reported as handled, so that the list widget does not try the drop
            // itself.
            drop->ignore();
            return true;
        }
        // Shift counts as it stands at the drop, not as it was when the drag began.
        const bool move = (drop->modifiers() & Qt::ShiftModifier) != 0;
        drop->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
        drop->accept();
        // The drop names the security of the selected row; that row is still selected.
        CopySecurityTo(browser, qfile::WithTrailingSlash(item->Directory()), move);
        return true;
    }

    CBarvaneView& m_view;
    bool m_pressed = false;
    QPoint m_pressAt;
};

}  // namespace

// Returns true only when everything asked for was done. A move can stop halfway: if the copy was
// made but the removal failed, the result is false although the target now holds the security.
bool CopySecurityTo(SecurityBrowser& browser, const std::string& target, bool move) {
    const QString failure = move ? Tr("Move Security Failed") : Tr("Copy Security Failed");
    const std::optional<std::string> key = browser.SelectedKey();
    if (!key) {
        ShowCommandFailure(failure, Tr("The selected row names no security that can be opened."));
        return false;
    }
    const std::string directory = browser.PortfolioDirectory();
    if (!move) {
        const editing::CopyOutcome copied = editing::CopySecurity(directory, *key, target, {});
        if (!copied.Ok()) {
            // Plan errors and the single reason are kept apart in the outcome. An empty reason is
            // left out, as it would add a blank line to the message.
            std::vector<std::string> reasons = copied.Plan.Errors;
            if (!copied.Reason.empty()) reasons.push_back(copied.Reason);
            ShowCommandFailure(failure, Joined(reasons));
            return false;
        }
        // A copy takes nothing off the list on display, so it ends without a reload.
        return true;
    }
    const editing::MoveOutcome moved = editing::MoveSecurity(directory, *key, target);
    if (!moved.Copied) {
        std::vector<std::string> reasons = moved.Copy.Plan.Errors;
        for (const std::string& reason : {moved.Copy.Reason, moved.NoteProblem}) {
            if (!reason.empty()) reasons.push_back(reason);
        }
        ShowCommandFailure(failure, Joined(reasons));
        return false;
    }
    // Reloaded as soon as the copy is known to exist, before the removal is checked, so the list
    // is up to date in both endings and before a message appears.
    browser.ReloadAndSelect(0);
    if (!moved.Removed) {
        std::vector<std::string> reasons = moved.Remove.Errors;
        if (!moved.Remove.Reason.empty()) reasons.push_back(moved.Remove.Reason);
        // Comes after the engine's reasons and tells the user how to finish the move by hand.
        reasons.push_back(
            Tr("The security is in both portfolios now; Remove Security takes it out of this one.")
                .toStdString());
        ShowCommandFailure(failure, Joined(reasons));
        return false;
    }
    return true;
}

void OnPortfolioCopySecurity(SecurityBrowser& browser, const std::vector<std::string>& portfolios, bool move,
                             QWidget* owner) {
    // Needed here for the early refusal and the prompt; CopySecurityTo takes its own from the
    // selection.
    const std::optional<std::string> key = browser.SelectedKey();
    if (!key) {
        ShowCommandFailure(move ? Tr("Move Security Failed") : Tr("Copy Security Failed"),
                           Tr("The selected row names no security that can be opened."));
        return;
    }
    CTargetPortfolioDlg dialog(move ? Tr("Move Security To") : Tr("Copy Security To"),
                               (move ? Tr("Move %1 into the portfolio:") : Tr("Copy %1 into the portfolio:"))
                                   .arg(QString::fromStdString(*key)),
                               portfolios, owner);
    // An accepted dialog with nothing chosen ends like a cancelled one, without a message.
    if (dialog.exec() != QDialog::Accepted || dialog.Chosen().empty()) return;
    CopySecurityTo(browser, dialog.Chosen(), move);
}

void OnPortfolioRemoveSecurity(SecurityBrowser& browser) {
    const std::optional<std::string> key = browser.SelectedKey();
    if (!key) {
        ShowCommandFailure(Tr("Remove Security Failed"),
                           Tr("The selected row names no security that can be opened."));
        return;
    }
    const QString question =
        Tr("You are about to remove %1 from this portfolio's indexes; its files stay, and "
           "barvane-cli undo lists it again\nAre you sure?")
            .arg(QString::fromStdString(*key));
    // Any answer but Yes leaves the indexes alone.
    if (BarvaneMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    const editing::RemoveOutcome removed = editing::RemoveSecurity(browser.PortfolioDirectory(), *key);
    if (!removed.Ok()) {
        std::vector<std::string> reasons = removed.Errors;
        if (!removed.Reason.empty()) reasons.push_back(removed.Reason);
        ShowCommandFailure(Tr("Remove Security Failed"), Joined(reasons));
        return;
    }
    // The removed security has no row to return to, so no file number of its own is passed.
    browser.ReloadAndSelect(0);
}

void OnQuotesConvert(SecurityBrowser& browser, QWidget* owner) {
    const std::optional<std::string> key = browser.SelectedKey();
    editing::SourceSecurity source;
    // The key is tested first, so it is dereferenced only when set. A true result from
    // ReadSourceSecurity means failure; otherwise source is filled for the dialog below.
    if (!key || editing::ReadSourceSecurity(browser.PortfolioDirectory(), *key, source)) {
        ShowCommandFailure(Tr("Convert Periodicity Failed"),
                           Tr("The selected row names no security that can be opened."));
        return;
    }
    CConvertDlg dialog(QString::fromStdString(*key), source.Layout.Has(qfile::FieldTime), owner);
    if (dialog.exec() != QDialog::Accepted) return;
    const editing::ConvertOutcome outcome =
        editing::ConvertSecurity(browser.PortfolioDirectory(), *key, dialog.Request());
    if (!outcome.Ok()) {
        // Reasons come from three places: the conversion itself, the plan of the import it runs,
        // and that import's own reason.
        std::vector<std::string> reasons = outcome.Errors;
        reasons.insert(reasons.end(), outcome.Import.Plan.Errors.begin(), outcome.Import.Plan.Errors.end());
        if (!outcome.Import.Reason.empty()) reasons.push_back(outcome.Import.Reason);
        ShowCommandFailure(Tr("Convert Periodicity Failed"), Joined(reasons));
        return;
    }
    // The import's plan holds the file number of the new security, which becomes the selected one
    // in place of its source.
    browser.ReloadAndSelect(outcome.Import.Plan.FileNumber);
}

void OnQuotesHistory(SecurityBrowser& browser, QWidget* owner) {
    const std::optional<std::string> key = browser.SelectedKey();
    qfile::SecurityEntry security;
    std::string entryDirectory;
    // FindSecurity fills both the entry and the directory the entry lies in. The data file and the
    // states are looked for in that directory, while the backup is found from the portfolio and
    // the key.
    if (!key ||
        qfile::Failed(qfile::FindSecurity(browser.PortfolioDirectory(), *key, security, entryDirectory))) {
        ShowCommandFailure(Tr("History Failed"),
                           Tr("The selected row names no security that can be opened."));
        return;
    }
    // Listed without settling them first: a listing writes nothing.
    const std::optional<std::string> data =
        qfile::FindSecurityFile(entryDirectory, security.FileNumber(), security.DataExtension());
    const std::optional<std::string> backup = editing::FindBackupFile(browser.PortfolioDirectory(), *key);
    // A missing data or backup file goes in as an empty name, so the listing still runs without
    // it.
    const std::vector<editing::KeptState> states = editing::ListSecurityStates(
        entryDirectory, security.FileNumber(), data ? editing::FileNameOf(*data) : std::string(),
        backup ? editing::FileNameOf(*backup) : std::string());
    CHistoryDlg dialog(QString::fromStdString(*key), states, security.Entry.RecordLength, owner);
    dialog.exec();
}

// Call this once the view's grid and list exist, since the drag object reaches for their viewports
// at once. The loop variable is captured by value, so the copy and move ids keep their own
// setting, and the portfolios to choose from are gathered anew on each use.
void InstallUpkeepCommands(CBarvaneView& view) {
    CBarvaneView* target = &view;
    for (const bool move : {false, true}) {
        view.Commands().Set(move ? ID_PORTFOLIO_MOVE_SECURITY : ID_PORTFOLIO_COPY_SECURITY, [target, move] {
            ViewSecurityBrowser browser(*target);
            OnPortfolioCopySecurity(browser, OtherPortfolios(*target), move, target->window());
        });
    }
    view.Commands().Set(ID_PORTFOLIO_REMOVE_SECURITY, [target] {
        ViewSecurityBrowser browser(*target);
        OnPortfolioRemoveSecurity(browser);
    });
    view.Commands().Set(ID_QUOTES_CONVERT, [target] {
        ViewSecurityBrowser browser(*target);
        OnQuotesConvert(browser, target->window());
    });
    view.Commands().Set(ID_QUOTES_HISTORY, [target] {
        ViewSecurityBrowser browser(*target);
        OnQuotesHistory(browser, target->window());
    });
    // No pointer is kept, as the view is the parent and deletes it.
    new SecurityDragAndDrop(view);
}

}  // namespace shell
