#pragma once

#include <QColor>
#include <array>

// The library's colours, as (red, green, blue) triples 0 to 255.
using RGB = std::array<int, 3>;

inline constexpr RGB BLUE_RGB{57, 73, 156};
inline constexpr RGB RED_RGB{172, 27, 44};
inline constexpr RGB GREEN_RGB{0, 150, 67};
inline constexpr RGB ORANGE_RGB{228, 142, 62};

inline QColor rgbColour(const RGB &rgb) {
    return QColor(rgb[0], rgb[1], rgb[2]);
}
