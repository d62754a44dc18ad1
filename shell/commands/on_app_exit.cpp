/*
 * Asks the main window to close; a null frame is ignored.
 */
#include "shell/commands/on_app_exit.h"

#include <QMainWindow>

namespace shell {

void OnAppExit(QMainWindow* frame) {
    if (frame) frame->close();
}

}  // namespace shell
