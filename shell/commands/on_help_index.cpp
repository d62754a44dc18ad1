/*
 * Finds the installed help page and hands it to the desktop as a local file URL. A missing page
 * and a page that cannot be shown get different messages, the second giving the path to open by
 * hand.
 */
#include "shell/commands/on_help_index.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "shell/ui_seams.h"

namespace shell {

void OnHelpIndex(QWidget* owner) {
    const QString page = HelpPagePath();
    if (page.isEmpty() || !QFileInfo(page).isFile()) {
        BarvaneMessageBox(
            QCoreApplication::translate("shell::OnHelpIndex",
                                        "The help page could not be found.\n\nIt is installed with Barvane "
                                        "as share/barvane/barvane.html beside the program's bin folder."),
            MB_OK | MB_ICONEXCLAMATION, owner);
        return;
    }
    // Also when the desktop's opener finds no program to show the page (a machine without a browser).
    const QPointer<QWidget> parent(owner);
    // The callback holds the owner through a QPointer, which becomes null if the widget is deleted
    // first; the box then gets no parent instead of a dangling one.
    const auto cannotShow = [page, parent] {
        BarvaneMessageBox(
            QCoreApplication::translate("shell::OnHelpIndex",
                                        "The help page could not be opened in a web browser.\n\nYou can "
                                        "open it yourself: %1")
                .arg(QDir::toNativeSeparators(page)),
            MB_OK | MB_ICONEXCLAMATION, parent.data());
    };
    if (!OpenUrl(QUrl::fromLocalFile(page), cannotShow)) cannotShow();
}

}  // namespace shell
