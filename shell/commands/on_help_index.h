#pragma once

class QWidget;

namespace shell {

// Help > Index and F1: opens the user guide in the desktop's browser. When the page is missing or no
// browser opens it, a message box says so and where the page was looked for.
void OnHelpIndex(QWidget* owner);

}  // namespace shell
