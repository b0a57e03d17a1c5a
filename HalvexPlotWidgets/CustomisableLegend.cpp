/*
 * Keeps the font family in the legend's options, where addItem reads it back for each new label.
 * Colour works in two halves: addItem takes the current one, and setTextColour updates both the
 * stored colour and the labels already shown.
 */
#include "HalvexPlotWidgets/CustomisableLegend.h"

#include "PlotKit/LabelItem.h"
#include "PlotKit/LegendSample.h"

CustomisableLegend::CustomisableLegend(const QString &font_family, const QVariantMap &options,
                                       QGraphicsItem *parent)
    : PlotKit::LegendItem(options, parent) {
    setOption(QStringLiteral("labelTextFontFamily"), font_family);
}

QString CustomisableLegend::fontFamily() const {
    return options().value(QStringLiteral("labelTextFontFamily")).toString();
}

void CustomisableLegend::addItem(QGraphicsItem *item, const QString &name) {
    const QString family = fontFamily();
    auto *label = new PlotKit::LabelItem();
    label->setFamily(family);
    label->setColour(labelTextColour());
    label->setJustify(Qt::AlignLeft);
    label->setSize(labelTextSize());
    // The two-argument arg fills both places in one pass, so a "%1" inside the name stays as it
    // is.
    label->setText(QStringLiteral("<span style=\"font-family: %1;\">%2</span>").arg(family, name));
    auto *sample = dynamic_cast<PlotKit::LegendSample *>(item);
    // A ready-made sample is used as given; any other item is wrapped in one.
    addEntry(sample ? sample : new PlotKit::LegendSample(item), label);
}

void CustomisableLegend::setTextColour(const QColor &colour) {
    setLabelTextColour(colour);
    for (const auto &[sample, label] : entries())
        label->setColour(colour);
}

void CustomisableLegend::setTextColour(const QString &colour) {
    setTextColour(QColor(colour));
}

void CustomisableLegend::setTextColour(const RGB &colour) {
    setTextColour(rgbColour(colour));
}
