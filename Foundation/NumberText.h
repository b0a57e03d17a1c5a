#pragma once

#include <QString>

// The shortest decimal text that reads back as the same double. Whole values keep one decimal
// ("25.0"); magnitudes below 1e-4 or from 1e16 up use exponent form with a sign and at least two
// exponent digits ("1e-05", "1e+16"). Infinities and NaN read "inf", "-inf" and "nan".
QString number_text(double value);

// The same text as number_text, written as ASCII into `out`, which must hold NUMBER_TEXT_MAX
// characters; returns the number of characters written. Allocates nothing, for bulk writers.
inline constexpr int NUMBER_TEXT_MAX = 32;
int number_text_chars(double value, char *out);
