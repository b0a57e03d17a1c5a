/*
 * Checks text against a strict pattern before Qt parses it, so Qt's looser number forms are not
 * accepted.
 */
#include "Foundation/DecimalNumber.h"

#include <QRegularExpression>

#include <cmath>

std::optional<double> read_decimal_number(const QString &text) {
    static const QRegularExpression form(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // 1e999 fits the pattern but is turned away here.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
