#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

#include <future>

// The program's icon (:/halvex-icon) for every window it opens. The file holds seven sizes and
// reading it costs about as much as building a window, so it is read once per application
// object and shared; the application keeps it and drops it when it ends.
QIcon window_icon();

// The icon file's images, read on any thread.
QList<QImage> read_window_icon_images();

// Images being read elsewhere (a start-up thread) for the next window_icon() to wait for and use,
// instead of reading the file itself.
void set_window_icon_images(std::future<QList<QImage>> images);
