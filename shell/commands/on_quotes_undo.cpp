/*
 * Takes the shown security's data back to an earlier state, and supplies the menu item's text and
 * enabled state. The command looks up its target afresh, asks the user, runs the undo under a
 * label of its own and reloads the grid. The menu's two queries share a cached target instead,
 * which is read again when the security or the stat data of its data file or backup differ from
 * the last call. The command does not use that cache, so what it undoes does not depend on when
 * the menu was last drawn.
 */
#include "shell/commands/on_quotes_undo.h"

#include <sys/stat.h>

#include <QCoreApplication>

#include "editing/engine/kept_states.h"
#include "editing/series/undo_change.h"
#include "qfile/file_names.h"
#include "qfile/portfolio_index.h"
#include "shell/command_ids.h"
#include "shell/commands/edit_command.h"
#include "shell/commands/quotes_context.h"
#include "shell/ui_seams.h"

namespace shell {
namespace {

QString FailureText() {
    return QCoreApplication::translate("shell::OnQuotesUndo", "Undo Last Change Failed");
}

// The path of the security's data file, when it has one.
std::optional<std::string> DataFileOf(const std::string& directory, const std::string& key) {
    qfile::SecurityEntry security;
    std::string entryDirectory;
    // The file is looked for in entryDirectory, which FindSecurity fills in, and not in the
    // directory passed.
    if (qfile::Failed(qfile::FindSecurity(directory, key, security, entryDirectory))) return std::nullopt;
    return qfile::FindSecurityFile(entryDirectory, security.FileNumber(), security.DataExtension());
}

}  // namespace

void OnQuotesUndo(QuotesContext& view) {
    const std::optional<std::string> key = view.SecurityKey();
    if (!key) {
        ShowCommandFailure(FailureText());
        return;
    }
    // Again and again down the history: each Undo goes one change further back.
    std::optional<editing::UndoTarget> target = editing::NextUndoTarget(view.PortfolioDirectory(), *key);
    // No target can mean two things. With a backup present, the history has no earlier change to
    // go to and the command stops at the message below; without one, a default target carries on
    // to UndoChanges.
    if (!target && !editing::FindBackupFile(view.PortfolioDirectory(), *key)) {
        // Nothing kept at all: the undo itself says why.
        target = editing::UndoTarget{};
    }
    if (!target) {
        ShowCommandFailure(FailureText(), QCoreApplication::translate("shell::OnQuotesUndo",
                                                                      "No earlier change of %1 is kept.")
                                              .arg(QString::fromStdString(*key)));
        return;
    }
    const int place = CurrentRowPlace(view);
    // An empty text means the change has no name to show, so the question, the label and the
    // closing message each fall back to a wording about the last change.
    const QString change = QString::fromStdString(target->Text);
    const QString question =
        change.isEmpty() ? QCoreApplication::translate("shell::OnQuotesUndo",
                                                       "You are about to restore the data of %1 as it was "
                                                       "before the last change\nAre you sure?")
                               .arg(QString::fromStdString(*key))
                         : QCoreApplication::translate("shell::OnQuotesUndo",
                                                       "You are about to restore the data of %1 as it was "
                                                       "before %2\nAre you sure?")
                               .arg(QString::fromStdString(*key), change);
    if (shell::BarvaneMessageBox(question, shell::MB_YESNO | shell::MB_ICONQUESTION) != shell::IDYES) return;

    BusyScope busy(view);
    // Kept as a day, since the reload refills the grid and the undone change may have added or
    // removed rows, which shifts row numbers.
    const qfile::DayNumber rowDay = view.QuoteRowDay(view.CurrentQuoteRow());
    // The undo goes into the history under its own name: a target text of "Split 2 for 1 on
    // 06/01/23" gives "Undo Split 2 for 1 on 06/01/23".
    const editing::ScopedChangeLabel label(
        {"undo", QCoreApplication::translate("shell::OnQuotesUndo", "Undo %1")
                     .arg(change.isEmpty() ? QCoreApplication::translate("shell::OnQuotesUndo", "Last Change")
                                           : change)
                     .toStdString()});
    // Steps tells how far back to go, which can be more than one because earlier undos are kept as
    // changes too.
    if (!TellUndoOutcome(editing::UndoChanges(view.PortfolioDirectory(), *key, target->Steps),
                         FailureText())) {
        return;
    }
    ReloadAt(view, rowDay, std::nullopt,
             change.isEmpty()
                 ? QCoreApplication::translate("shell::OnQuotesUndo",
                                               "Undid the last change of %1: its data is as it was before.")
                       .arg(QString::fromStdString(*key))
                 : QCoreApplication::translate("shell::OnQuotesUndo",
                                               "Undid %2 on %1: its data is as it was before.")
                       .arg(QString::fromStdString(*key), change),
             place);
}

namespace {

// What the next Undo goes back to, read again only when the files changed (the menu asks often).
std::optional<editing::UndoTarget> CachedUndoTarget(QuotesContext& view) {
    const std::optional<std::string> key = view.SecurityKey();
    if (!key) return std::nullopt;
    const std::string directory = view.PortfolioDirectory();
    const std::optional<std::string> backup = editing::FindBackupFile(directory, *key);
    if (!backup) return std::nullopt;
    // Zeroed so that a security without a data file compares equal from one call to the next.
    struct stat data {};
    struct stat kept {};
    ::stat(backup->c_str(), &kept);
    if (const std::optional<std::string> dataFile = DataFileOf(directory, *key))
        ::stat(dataFile->c_str(), &data);
    // One entry serves all views, so switching security replaces it. Nothing locks these statics:
    // calls have to come from one thread.
    static std::string lastKey;
    static struct stat lastData {};
    static struct stat lastKept {};
    static std::optional<editing::UndoTarget> lastTarget;
    // Size and time alone could miss a file replaced by another, which the inode and device show.
    // The nanoseconds tell apart two writes within the same second.
    const auto same = [](const struct stat& a, const struct stat& b) {
        return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
               a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
               a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
    };
    // The line break keeps the two parts apart: "a" with "bc" and "ab" with "c" would otherwise
    // both give "abc". It also makes the key non-empty, so the first call never matches the
    // initial lastKey.
    const std::string cacheKey = directory + "\n" + *key;
    if (cacheKey != lastKey || !same(data, lastData) || !same(kept, lastKept)) {
        lastTarget = editing::NextUndoTarget(directory, *key);
        lastKey = cacheKey;
        // These stats were taken before the target was read, so a file that changes during the
        // read fails the comparison on the next call.
        lastData = data;
        lastKept = kept;
    }
    return lastTarget;
}

}  // namespace

bool QuotesUndoEnabled(QuotesContext& view) {
    return CachedUndoTarget(view).has_value();
}

QString QuotesUndoText(QuotesContext& view) {
    const std::optional<editing::UndoTarget> target = CachedUndoTarget(view);
    if (!target || target->Text.empty()) {
        return QCoreApplication::translate("shell::OnQuotesUndo", "&Undo Last Change");
    }
    // A single ampersand marks the shortcut letter in a Qt menu text, so those in the change's
    // name are doubled to show as themselves: "A&B" becomes "A&&B".
    return QCoreApplication::translate("shell::OnQuotesUndo", "&Undo %1")
        .arg(QString::fromStdString(target->Text).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

}  // namespace shell
