#include "shell/app_icon.h"

// Resource initialisers live in the global namespace.
static void InitResourcesOnce() {
    Q_INIT_RESOURCE(barvane);
}

namespace shell {

void InitBarvaneResources() {
    static const bool done = (InitResourcesOnce(), true);
    (void)done;
}

QIcon AppIcon() {
    InitBarvaneResources();
    return QIcon(QStringLiteral(":/icons/barvane.svg"));
}

}  // namespace shell
