#pragma once

#include <QIcon>

// The program's icon (:/halvex-icon) for every window it opens. The file holds seven sizes and
// reading it costs about as much as building a window, so it is read once per application
// object and shared; the application keeps it and drops it when it ends.
QIcon window_icon();
