/*
 * Shows the About box and returns once it is closed.
 */
#include "shell/commands/on_app_about.h"

#include "shell/dialogs/about_dlg.h"

namespace shell {

void OnAppAbout(QWidget* owner) {
    CAboutDlg dialog(owner);
    dialog.exec();
}

}  // namespace shell
