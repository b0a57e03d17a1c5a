/*
 * Keeps a swatch icon in step with a hexadecimal colour box. The box holds the colour: setColour
 * and the dialog change its value, its valueChanged signal reaches changeColour, and that redraws
 * the swatch and emits changed_signal. Setting the colour already held therefore reports nothing.
 */
#include "HalvexWidgets/ColourWidget.h"

#include "HalvexWidgets/AutoSizeIconButton.h"
#include "HalvexWidgets/ColourSpinBox.h"
#include "IconFont/IconFont.h"

#include <QGridLayout>
#include <QLabel>

namespace {
const QString kSwatchGlyph = QStringLiteral("mdi6.square");
}

ColourWidget::ColourWidget(const QString &labelText, QWidget *parent)
    : QFrame(parent),
      label(new QLabel(labelText)),
      spin_box(new ColourSpinBox),
      picker_button(new AutoSizeIconButton(IconFont::icon(kSwatchGlyph, QColor(0, 0, 0)), 1.0)) {
    // The layout gives the three parentless widgets this frame as parent, which then owns them.
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(11, 0, 11, 0);
    layout->addWidget(label, 0, 0);
    layout->addWidget(spin_box, 0, 1);
    layout->addWidget(picker_button, 0, 2);
    layout->setColumnStretch(1, 1);

    // Connected after construction of the box, whose starting value 0 already matches the black
    // swatch.
    connect(spin_box, &QSpinBox::valueChanged, this, qOverload<int>(&ColourWidget::changeColour));
    connect(picker_button, &QAbstractButton::clicked, spin_box, &ColourSpinBox::pickColour);
}

QString ColourWidget::colour() const {
    return spin_box->text();
}

void ColourWidget::setColour(const QString &colour) {
    spin_box->setValue(colour);
}

QString ColourWidget::parseColour(int colour) {
    // 255 gives "#0000ff".
    return QLatin1Char('#') + QStringLiteral("%1").arg(colour, 6, 16, QLatin1Char('0'));
}

QString ColourWidget::parseColour(const QString &colour) {
    return colour.contains(QLatin1Char('#')) ? colour : QLatin1Char('#') + colour;
}

void ColourWidget::changeColour(int colour) {
    changeColour(parseColour(colour));
}

// Leaves the box alone, so a direct call changes the swatch but not colour().
void ColourWidget::changeColour(const QString &colour) {
    picker_button->setIcon(IconFont::icon(kSwatchGlyph, QColor(parseColour(colour))));
    emit changed_signal();
}
