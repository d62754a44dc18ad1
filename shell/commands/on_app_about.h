#pragma once

class QWidget;

namespace shell {

// Help > About Barvane and the last toolbar button: shows the About box modally.
void OnAppAbout(QWidget* owner);

}  // namespace shell
