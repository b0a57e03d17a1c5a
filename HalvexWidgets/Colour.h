#pragma once

#include <QColor>
#include <QMap>
#include <QString>

#include <array>

// An RGB colour with alpha, each component 0 to 255, with its text form and a legible
// contrasting colour. Copies are independent values.
class Colour : public QColor {
  public:
    // Throws InvalidArgumentError for a component outside 0 to 255.
    Colour(int red, int green, int blue, int alpha = 255);

    // "(RGBA: 255, 0, 0, 255)"
    QString toString() const;
    // Keys "red", "green", "blue" and "alpha".
    QMap<QString, int> asDict() const;
    // Red, green, blue, alpha.
    std::array<int, 4> asTuple() const;
    // The components of a colour that stands out against this one, with this one's alpha: black
    // or white for greys and near-blacks (by the mean of red, green and blue), otherwise the
    // complement of each of red, green and blue.
    std::array<int, 4> invert() const;
};
