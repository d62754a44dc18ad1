#include "on_app_about.h"

#include "about_dlg.h"

namespace shell {

void OnAppAbout(QWidget* owner) {
    CAboutDlg dialog(owner);
    dialog.exec();
}

}  // namespace shell
