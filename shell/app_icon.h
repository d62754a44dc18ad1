#pragma once

#include <QIcon>

namespace shell {

// Makes the program's images, icon and help page reachable as Qt resources (":/...").
void InitBarvaneResources();

// The application icon.
QIcon AppIcon();

}  // namespace shell
