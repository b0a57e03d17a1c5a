#pragma once

namespace HalvexWidgets {

// Registers the library's resources under :/HalvexWidgets/: the two style sheets, Open Sans and the
// dialogs' icon. Every library function that reads one calls it first, so an application need not.
void registerResources();

}  // namespace HalvexWidgets
