#include "HalvexWidgets/BoundedDoubleSpinBox.h"

#include <QRegularExpression>

#include <cmath>
#include <utility>

namespace {

QString numberText(const QString &text, const QString &prefix, const QString &suffix) {
    QString result = text;
    if (!prefix.isEmpty() && result.startsWith(prefix)) {
        result.remove(0, prefix.size());
    }
    if (!suffix.isEmpty() && result.endsWith(suffix)) {
        result.chop(suffix.size());
    }
    return result;
}

// An optional sign, digits with at most one point, an optional exponent; white space around
// them ignored, no group separators. Overflow reads as infinity (out of any range).
std::optional<double> readDecimal(const QString &text) {
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    return trimmed.toDouble();  // QString::toDouble reads the C locale
}

}  // namespace

BoundedDoubleSpinBox::BoundedDoubleSpinBox(const DoubleSpinBoxOptions &options, QWidget *parent)
    : QDoubleSpinBox(parent) {
    applyOptions(options);
    // Connected first, so the user hears of the clamp before the value is acted on.
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        // A clamp of text the user went on to change is no longer what the box holds.
        const std::optional<double> bound = std::exchange(m_clampedTo, std::nullopt);
        if (bound && *bound == value())
            emit valueClamped(*bound);
    });
}

void BoundedDoubleSpinBox::applyOptions(const DoubleSpinBoxOptions &options) {
    if (options.minimum) {
        setMinimum(*options.minimum);
    }
    if (options.maximum) {
        setMaximum(*options.maximum);
    }
    if (options.singleStep) {
        setSingleStep(*options.singleStep);
    }
    if (options.decimals) {
        setDecimals(*options.decimals);
    }
    if (!options.prefix.isEmpty()) {
        setPrefix(options.prefix);
    }
    if (!options.suffix.isEmpty()) {
        setSuffix(options.suffix);
    }
    if (options.value) {
        setValue(*options.value);
    }
}

QValidator::State BoundedDoubleSpinBox::validate(QString &text, int &pos) const {
    QString number = numberText(text, prefix(), suffix());
    const std::optional<double> value = readDecimal(number);
    if (!value) {
        int position = pos;
        return QDoubleSpinBox::validate(number, position);
    }
    const int point = number.lastIndexOf(QLatin1Char('.'));
    const qsizetype places = point < 0 ? 0 : number.size() - point - 1;
    if (places > decimals()) {
        return QValidator::Intermediate;
    }
    return (*value >= minimum() && *value <= maximum()) ? QValidator::Acceptable : QValidator::Intermediate;
}

// Writes the clamped number back into the text (rounded to the decimals as the box shows it),
// so that the spin box's own interpretation makes it the value: one value change, whether or not
// keyboard tracking is on.
void BoundedDoubleSpinBox::fixup(QString &text) const {
    if (const std::optional<double> value = readDecimal(numberText(text, prefix(), suffix()))) {
        const double bounded = qBound(minimum(), *value, maximum());
        if (bounded != *value)
            m_clampedTo = bounded;
        text = prefix() + textFromValue(bounded) + suffix();
    }
    QDoubleSpinBox::fixup(text);
}

// Rounded to the decimals shown: an exponent form ("3751e-2") passes validation with more
// decimals than the box shows, and the value held must be the value the user sees.
double BoundedDoubleSpinBox::valueFromText(const QString &text) const {
    if (const std::optional<double> value = readDecimal(numberText(text, prefix(), suffix()))) {
        if (!std::isfinite(*value))
            return *value;
        return QString::number(*value, 'f', decimals()).toDouble();
    }
    return QDoubleSpinBox::valueFromText(text);
}
