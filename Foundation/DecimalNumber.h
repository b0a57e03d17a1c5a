#pragma once

#include <QString>

#include <optional>

// Reads a decimal number in the form the stage's protocol uses: an optional sign, digits with an
// optional point (or a point and digits), an optional exponent; no blanks, no "nan" or "inf".
// Absent when the text is not in that form or its value is not finite (1e999).
std::optional<double> read_decimal_number(const QString &text);
