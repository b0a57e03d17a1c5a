/*
 * Holds the default foreground and background colours, shared by the whole process.
 */
#include "PlotKit/PlotConfig.h"

namespace PlotKit {

namespace {
// Built on first call, so other static initialisers can already use it.
QColor &foreground() {
    static QColor colour(150, 150, 150);
    return colour;
}
QColor &background() {
    static QColor colour(Qt::black);
    return colour;
}
}  // namespace

QColor foregroundColour() {
    return foreground();
}
void setForegroundColour(const QColor &colour) {
    foreground() = colour;
}
QColor backgroundColour() {
    return background();
}
void setBackgroundColour(const QColor &colour) {
    background() = colour;
}

}  // namespace PlotKit
