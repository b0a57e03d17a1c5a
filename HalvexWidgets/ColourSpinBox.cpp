/*
 * Holds a colour as one integer and shows it in hexadecimal. Text and dialog choices are both
 * turned into that integer and set through the base spin box, so its range and change signal apply
 * to them too.
 */
#include "HalvexWidgets/ColourSpinBox.h"

#include "Foundation/ErrorKinds.h"

#include <QColorDialog>
#include <QRegularExpression>

ColourSpinBox::ColourSpinBox(int minimum, int maximum, QWidget *parent) : QSpinBox(parent) {
    setRange(minimum, maximum);
    setPrefix(QStringLiteral("#"));
    setDisplayIntegerBase(16);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
}

void ColourSpinBox::setValue(int value) {
    QSpinBox::setValue(value);
}

void ColourSpinBox::setValue(const QString &colour) {
    // "#FF0000" leaves "FF0000", which becomes 16711680.
    const QString digits = colour.contains(QLatin1Char('#')) ? colour.mid(1) : colour;
    bool ok = false;
    const int value = digits.toInt(&ok, 16);
    // toInt takes a leading sign and white space; a colour has neither.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
    if (!ok || !hex.match(digits).hasMatch()) {
        throw InvalidArgumentError(QStringLiteral("Not a hexadecimal colour: \"%1\"").arg(colour));
    }
    QSpinBox::setValue(value);
}

void ColourSpinBox::pickColour() {
    // fromRgb ignores the alpha byte, so the dialog starts on an opaque colour.
    const QColor chosen =
        QColorDialog::getColor(QColor::fromRgb(static_cast<QRgb>(value())), this, tr("Select a Colour"));
    // A cancelled dialog returns an invalid colour, and the value then stays.
    if (chosen.isValid()) {
        setValue(chosen.name());
    }
}

QString ColourSpinBox::textFromValue(int value) const {
    // Padding keeps leading zeros: 255 gives "0000FF". The spin box adds the "#" prefix itself.
    return QStringLiteral("%1").arg(value, 6, 16, QLatin1Char('0')).toUpper();
}
