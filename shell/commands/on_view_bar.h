#pragma once

class QWidget;

namespace shell {

// View > Toolbar and View > Status Bar: shows the bar when hidden and hides it when shown.
void OnViewBar(QWidget* bar);

}  // namespace shell
