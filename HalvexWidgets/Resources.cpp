#include "HalvexWidgets/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the registration function where it expands, which must be the global
// namespace. Referring to it also keeps the linker from dropping the resource object, which nothing
// else in a static library's users names.
static void initHalvexWidgetsResources() {
    Q_INIT_RESOURCE(halvexwidgets);
}

namespace HalvexWidgets {

void registerResources() {
    static const bool registered = (initHalvexWidgetsResources(), true);
    Q_UNUSED(registered);
}

}  // namespace HalvexWidgets
