/*
 * Formats a double by taking its shortest round-trip digits from std::to_chars, splitting them
 * into a digit string and a decimal exponent, and laying them out again in plain or exponent form.
 * No terminating null is written, so the returned length is the only mark of where the text ends.
 */
#include "Foundation/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>

int number_text_chars(double value, char *out) {
    if (std::isnan(value)) {
        std::memcpy(out, "nan", 3);
        return 3;
    }
    if (std::isinf(value)) {
        if (value > 0) {
            std::memcpy(out, "inf", 3);
            return 3;
        }
        std::memcpy(out, "-inf", 4);
        return 4;
    }

    // Shortest round-trip digits in scientific form: [-]d[.ddd]e(+|-)XX
    char sci[NUMBER_TEXT_MAX];
    const auto [end, ec] = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    (void)ec;  // 32 chars always hold a double

    char *o = out;
    const char *p = sci;
    // Negative zero carries a sign as well, so -0.0 comes out as "-0.0".
    if (*p == '-') {
        *o++ = '-';
        ++p;
    }
    // Collect the significant digits (at most 17) and the decimal exponent.
    char digits[24];
    int count = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.')
            digits[count++] = *p;
    }
    ++p;  // past 'e'
    const bool negativeExponent = *p == '-';
    ++p;  // past the sign
    int magnitude = 0;
    for (; p < end; ++p)
        magnitude = magnitude * 10 + (*p - '0');
    const int exponent = negativeExponent ? -magnitude : magnitude;

    // 0.0001 (exponent -4) is still written plainly, while 1e16 is the first power of ten to take
    // the exponent form.
    if (exponent >= -4 && exponent < 16) {
        const int pointAt = exponent + 1;  // digits before the decimal point
        if (pointAt <= 0) {
            *o++ = '0';
            *o++ = '.';
            // 0.00123 has digits 123 and exponent -3, so pointAt is -2 and two zeros go in before
            // the digits.
            for (int i = 0; i < -pointAt; ++i)
                *o++ = '0';
            std::memcpy(o, digits, size_t(count));
            o += count;
        } else if (pointAt >= count) {
            std::memcpy(o, digits, size_t(count));
            o += count;
            // 1500 has digits 15 and pointAt 4, so two zeros pad it to "1500" before ".0" is
            // added.
            for (int i = count; i < pointAt; ++i)
                *o++ = '0';
            *o++ = '.';
            *o++ = '0';
        } else {
            // 12.5 has digits 125 and pointAt 2, which splits them into "12" and "5".
            std::memcpy(o, digits, size_t(pointAt));
            o += pointAt;
            *o++ = '.';
            std::memcpy(o, digits + pointAt, size_t(count - pointAt));
            o += count - pointAt;
        }
    } else {
        *o++ = digits[0];
        if (count > 1) {
            *o++ = '.';
            std::memcpy(o, digits + 1, size_t(count - 1));
            o += count - 1;
        }
        *o++ = 'e';
        *o++ = exponent < 0 ? '-' : '+';
        // The hundreds digit appears only when needed, so 5 gives "05" and 300 gives "300".
        if (magnitude >= 100)
            *o++ = char('0' + magnitude / 100);
        *o++ = char('0' + magnitude / 10 % 10);
        *o++ = char('0' + magnitude % 10);
    }
    return int(o - out);
}

QString number_text(double value) {
    char buffer[NUMBER_TEXT_MAX];
    return QString::fromLatin1(buffer, number_text_chars(value, buffer));
}
