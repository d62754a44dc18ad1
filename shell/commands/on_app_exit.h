#pragma once

class QMainWindow;

namespace shell {

// Barvane > Exit: closes the main window, which ends the program. Nothing asks for confirmation:
// every change was written when it was made.
void OnAppExit(QMainWindow* frame);

}  // namespace shell
