/*
 * Walks a volume for portfolios while a dialog shows progress, then lists the results and opens
 * one. FindPortfolios gives the walk two callbacks: one writes the count to the view's state and
 * the dialog, the other polls the dialog for a cancel. Each directory found becomes a
 * PortfolioListItem, and SetMasterPath must store the chosen path before the symbols grid is
 * filled. Paths travel as file system bytes and are decoded for display and for the view's state.
 */
#include "shell/portfolio_discovery.h"

#include <QCoreApplication>
#include <QFile>
#include <QListWidget>

#include "browser/master_path.h"
#include "browser/portfolio_walk.h"
#include "shell/barvane_view.h"
#include "shell/dialogs/master_search_dlg.h"
#include "shell/ui_seams.h"

namespace shell {
namespace {

// Kept apart from the display text, because decoding a name that is not valid in the file system's
// encoding can lose bytes the path needs.
constexpr int kDirectoryRole = Qt::UserRole + 1;

}  // namespace

PortfolioListItem::PortfolioListItem(const std::string& directory)
    : QListWidgetItem(QFile::decodeName(QByteArray::fromStdString(directory))) {
    setData(kDirectoryRole, QByteArray::fromStdString(directory));
}

std::string PortfolioListItem::Directory() const {
    return data(kDirectoryRole).toByteArray().toStdString();
}

bool PortfolioListItem::operator<(const QListWidgetItem& other) const {
    return browser::PortfolioPathLess(data(kDirectoryRole).toByteArray().toStdString(),
                                      other.data(kDirectoryRole).toByteArray().toStdString());
}

void FindPortfolios(CBarvaneView& view) {
    const std::string volume = QFile::encodeName(view.State().DriveLetter).toStdString();

    auto* dialog = new CMasterSearchDlg(MainWindow() ? MainWindow() : view.window());
    view.SetSearchDialog(dialog);
    view.MutableState().FoundCount = 0;
    dialog->SetCount(0);
    dialog->SetDirectory(view.State().DriveLetter);
    dialog->Open();

    browser::PortfolioWalk walk(
        [&](const std::string& directory, int count) {
            view.MutableState().FoundCount = count;
            dialog->OnProgress(directory, count);
        },
        [&] { return dialog->CancelRequested(); });
    const std::vector<std::string> found = walk.Run(volume);

    MessageBeep(MB_ICONASTERISK);
    // The view lets go of the dialog before it is deleted, so it is not left with a dangling
    // pointer.
    view.SetSearchDialog(nullptr);
    delete dialog;

    ViewState& state = view.MutableState();
    if (found.empty() && walk.Stopped()) {
        // The user stopped the search before anything was found; nothing to say.
        state.PortfolioListed = false;
        state.Busy = false;
        return;
    }
    if (found.empty()) {
        BarvaneMessageBox(
            QCoreApplication::translate("shell::FindPortfolios", "No master files found on drive %1")
                .arg(state.DriveLetter),
            MB_OK);
        state.PortfolioListed = false;
        state.Busy = false;
        return;
    }

    state.PortfolioListed = true;
    QListWidget* list = view.PortfolioList();
    {
        // Adding rows and selecting one would otherwise emit the list's selection signals; the
        // entry is opened explicitly below instead.
        const QSignalBlocker blocker(list);
        for (const std::string& directory : found) list->addItem(new PortfolioListItem(directory));
        list->setCurrentRow(0);
    }
    // Read back from the list, not from found, because sorting may put another directory first.
    const auto* first = static_cast<const PortfolioListItem*>(list->item(0));
    SetMasterPath(view, first->Directory() + "/MASTER");
    view.FillSymbolsGrid();
}

bool SetMasterPath(CBarvaneView& view, const std::string& masterPath) {
    const std::optional<browser::MasterPathParts> parts = browser::DeriveMasterPath(masterPath);
    if (!parts) return false;
    ViewState& state = view.MutableState();
    state.MasterPath = QFile::decodeName(QByteArray::fromStdString(parts->MasterPath));
    state.PortfolioDir = QFile::decodeName(QByteArray::fromStdString(parts->PortfolioDir));
    state.MasterPathSet = true;
    return true;
}

}  // namespace shell
