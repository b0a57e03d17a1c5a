#include "Foundation/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

QString number_text(double value) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");

    // Shortest round-trip digits in scientific form: [-]d[.ddd]e(+|-)XX
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)ec;  // 64 chars always hold a double
    std::string sci(buffer, end);

    std::string sign;
    if (!sci.empty() && sci.front() == '-') {
        sign = "-";
        sci.erase(0, 1);
    }
    const auto ePos = sci.find('e');
    std::string digits = sci.substr(0, ePos);
    const int exponent = std::atoi(sci.c_str() + ePos + 1);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());

    std::string out;
    if (exponent >= -4 && exponent < 16) {
        const int pointAt = exponent + 1;  // digits before the decimal point
        if (pointAt <= 0) {
            out = "0." + std::string(size_t(-pointAt), '0') + digits;
        } else if (size_t(pointAt) >= digits.size()) {
            out = digits + std::string(size_t(pointAt) - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, size_t(pointAt)) + "." + digits.substr(size_t(pointAt));
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        const int magnitude = std::abs(exponent);
        out += exponent < 0 ? "e-" : "e+";
        if (magnitude < 10)
            out += '0';
        out += std::to_string(magnitude);
    }
    return QString::fromLatin1(sign + out);
}
