#pragma once

#include <QString>
#include <QtGlobal>

#include <compare>
#include <concepts>
#include <variant>

// A number as the table cells take it: an integer or a floating value. They differ in their
// text form only (5 against 5.0); comparisons are by value.
class CellNumber {
  public:
    template <std::integral T>
    requires(!std::same_as<T, bool>) CellNumber(T value) : m_value(static_cast<qint64>(value)) {}
    template <std::floating_point T>
    CellNumber(T value) : m_value(static_cast<double>(value)) {}

    bool isInteger() const { return std::holds_alternative<qint64>(m_value); }
    double toDouble() const;
    // Integers without a point ("5"); floating values in their shortest text that reads back the
    // same, always with a point or an exponent ("100.0", "0.1", "1e-05", "1e+16").
    QString toString() const;

    std::partial_ordering operator<=>(const CellNumber &other) const;
    bool operator==(const CellNumber &other) const { return (*this <=> other) == 0; }

  private:
    std::variant<qint64, double> m_value;
};
