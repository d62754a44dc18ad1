/*
 * Toggles a bar by its hidden flag; null does nothing.
 */
#include "shell/commands/on_view_bar.h"

#include <QWidget>

namespace shell {

void OnViewBar(QWidget* bar) {
    if (bar) bar->setVisible(bar->isHidden());
}

}  // namespace shell
