/*
 * Centres a window by its outer frame, title bar included, after Qt's own show handling; move()
 * takes that frame's corner too.
 */
#include "shell/dialogs/centered_dialog.h"

#include "shell/screen_geometry.h"

namespace shell {

CCenteredDialog::CCenteredDialog(QWidget* parent) : QDialog(parent) {}

void CCenteredDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterWindowOnScreen(this);
}

void CenterWindowOnScreen(QWidget* window) {
    QRect rect = window->frameGeometry();
    CenterRectOnScreen(rect, window);
    window->move(rect.topLeft());
}

}  // namespace shell
