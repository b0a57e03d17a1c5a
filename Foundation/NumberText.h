#pragma once

#include <QString>

// The shortest decimal text that reads back as the same double. Whole values keep one decimal
// ("25.0"); magnitudes below 1e-4 or from 1e16 up use exponent form with a sign and at least two
// exponent digits ("1e-05", "1e+16"). Infinities and NaN read "inf", "-inf" and "nan".
QString number_text(double value);
