#include "HalvexWidgets/BoundedSpinBox.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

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

// An optional sign and decimal digits, white space around them ignored. Numbers too large for
// 64 bits saturate; they are out of any spin box's range either way.
std::optional<qlonglong> readInteger(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    if (!ok) {
        return trimmed.startsWith(QLatin1Char('-')) ? std::numeric_limits<qlonglong>::min()
                                                    : std::numeric_limits<qlonglong>::max();
    }
    return value;
}

}  // namespace

BoundedSpinBox::BoundedSpinBox(const SpinBoxOptions &options, QWidget *parent) : QSpinBox(parent) {
    applyOptions(options);
}

void BoundedSpinBox::applyOptions(const SpinBoxOptions &options) {
    if (options.minimum) {
        setMinimum(*options.minimum);
    }
    if (options.maximum) {
        setMaximum(*options.maximum);
    }
    if (options.singleStep) {
        setSingleStep(*options.singleStep);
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

QValidator::State BoundedSpinBox::validate(QString &text, int &pos) const {
    QString number = numberText(text, prefix(), suffix());
    const std::optional<qlonglong> value = readInteger(number);
    if (!value) {
        int position = pos;
        return QSpinBox::validate(number, position);
    }
    return (*value >= minimum() && *value <= maximum()) ? QValidator::Acceptable : QValidator::Intermediate;
}

// Writes the clamped number back into the text, so that the spin box's own interpretation makes
// it the value: one value change, whether or not keyboard tracking is on.
void BoundedSpinBox::fixup(QString &text) const {
    if (const std::optional<qlonglong> value = readInteger(numberText(text, prefix(), suffix()))) {
        const int clamped = static_cast<int>(std::clamp<qlonglong>(*value, minimum(), maximum()));
        text = prefix() + textFromValue(clamped) + suffix();
    }
    QSpinBox::fixup(text);
}
