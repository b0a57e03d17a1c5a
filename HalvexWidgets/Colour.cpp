/*
 * Adds range-checked construction, text and container forms, and a contrasting colour to QColor.
 * Components are validated before QColor sees them, and invert carries alpha over unchanged.
 */
#include "HalvexWidgets/Colour.h"

#include "Foundation/ErrorKinds.h"

namespace {

int checkedComponent(int value, const char *name) {
    if (value < 0 || value > 255) {
        throw InvalidArgumentError(QStringLiteral("Colour component %1 must be between 0 and 255, got %2")
                                       .arg(QLatin1String(name))
                                       .arg(value));
    }
    return value;
}

}  // namespace

Colour::Colour(int red, int green, int blue, int alpha)
    : QColor(checkedComponent(red, "red"), checkedComponent(green, "green"), checkedComponent(blue, "blue"),
             checkedComponent(alpha, "alpha")) {}

QString Colour::toString() const {
    return QStringLiteral("(RGBA: %1, %2, %3, %4)").arg(red()).arg(green()).arg(blue()).arg(alpha());
}

// QMap orders by key, so iteration gives alpha, blue, green, red.
QMap<QString, int> Colour::asDict() const {
    return {{QStringLiteral("red"), red()},
            {QStringLiteral("green"), green()},
            {QStringLiteral("blue"), blue()},
            {QStringLiteral("alpha"), alpha()}};
}

std::array<int, 4> Colour::asTuple() const {
    return {red(), green(), blue(), alpha()};
}

std::array<int, 4> Colour::invert() const {
    // The second test catches near-blacks that count as saturated: (5, 0, 0) has full saturation
    // but value 5, and turns white.
    if (hsvSaturation() < 10 || value() < 10) {
        // Complementing a grey gives another grey, so pick whichever extreme is farther away.
        const bool light = (red() + green() + blue()) > 3 * 127;
        // A grey of 128 sums to 384, above 381, and gives black; 127 gives white.
        const int extreme = light ? 0 : 255;
        return {extreme, extreme, extreme, alpha()};
    }
    return {255 - red(), 255 - green(), 255 - blue(), alpha()};
}
