/*
 * Keeps pairs of sample and label as child items in rows, with an optional box painted behind
 * them. A change to the entries runs _layout() to place the rows and then updateSize() to measure
 * them; the order matters because the size is read from the placed children. Spacing, colours and
 * text size come from the option map.
 */
#include "PlotKit/LegendItem.h"

#include <QPainter>

#include "PlotKit/LabelItem.h"
#include "PlotKit/LegendSample.h"

namespace PlotKit {

LegendItem::LegendItem(const QVariantMap &options, QGraphicsItem *parent)
    : QGraphicsObject(parent), m_options(options) {
    setZValue(100);
    setPos(m_offset);
}

QColor LegendItem::labelTextColour() const {
    const QVariant v = m_options.value(QStringLiteral("labelTextColor"));
    return v.isValid() ? v.value<QColor>() : QColor(200, 200, 200);
}

// Labels already made keep their colour; addItem() reads the option when it makes a new one.
void LegendItem::setLabelTextColour(const QColor &colour) {
    m_options.insert(QStringLiteral("labelTextColor"), colour);
}

QString LegendItem::labelTextSize() const {
    return m_options.value(QStringLiteral("labelTextSize"), QStringLiteral("9pt")).toString();
}

void LegendItem::addItem(QGraphicsItem *item, const QString &name) {
    auto *label = new LabelItem();
    label->setColour(labelTextColour());
    label->setSize(labelTextSize());
    label->setJustify(Qt::AlignLeft);
    // LabelItem takes rich text, so a name such as "a<b" must be escaped to show as written.
    label->setText(name.toHtmlEscaped());
    auto *sample = dynamic_cast<LegendSample *>(item);
    addEntry(sample ? sample : new LegendSample(item), label);
}

// As children of the legend, both are deleted along with it, so the caller must not delete them
// itself.
void LegendItem::addEntry(LegendSample *sample, LabelItem *label) {
    sample->setParentItem(this);
    label->setParentItem(this);
    m_entries.emplace_back(sample, label);
    _layout();
    updateSize();
}

void LegendItem::removeItem(QGraphicsItem *item) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        // An entry is found by the item it stands for or by its sample. In the latter case the
        // caller's pointer is dead afterwards.
        if (it->first->item() == item || it->first == item) {
            delete it->first;
            delete it->second;
            // Erasing invalidates the iterator, so the loop has to stop here; one call removes one
            // entry at most.
            m_entries.erase(it);
            break;
        }
    }
    _layout();
    updateSize();
}

void LegendItem::clear() {
    for (auto &[sample, label] : m_entries) {
        delete sample;
        delete label;
    }
    m_entries.clear();
    updateSize();
}

void LegendItem::setOffset(QPointF offset) {
    m_offset = offset;
    setPos(offset);
}

void LegendItem::_layout() {
    const double vSpace = m_options.value(QStringLiteral("verSpacing"), 0.0).toDouble();
    const double hSpace = m_options.value(QStringLiteral("horSpacing"), 6.0).toDouble();
    double y = 5;
    for (auto &[sample, label] : m_entries) {
        // Rows are at least 20 high, with both parts centred. A label 24 high in the first row
        // puts the sample at y 7 and the label at 5, and the next row starts at 29 with the
        // default spacing.
        const double h = std::max(20.0, label->boundingRect().height());
        sample->setPos(5, y + (h - 20) / 2);
        label->setPos(5 + 20 + hSpace, y + (h - label->boundingRect().height()) / 2);
        y += h + vSpace;
    }
}

void LegendItem::updateSize() {
    prepareGeometryChange();
    double w = 0, h = 0;
    for (auto &[sample, label] : m_entries) {
        const QRectF r =
            label->mapRectToParent(label->boundingRect()) | sample->mapRectToParent(sample->boundingRect());
        w = std::max(w, r.right());
        h = std::max(h, r.bottom());
    }
    // Adds 5 on the right and bottom to match the margin _layout() leaves at the left and top.
    m_size = m_entries.empty() ? QSizeF() : QSizeF(w + 5, h + 5);
    update();
}

void LegendItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) {
    const QVariant brush = m_options.value(QStringLiteral("brush"));
    const QVariant pen = m_options.value(QStringLiteral("pen"));
    painter->setPen(pen.isValid() ? pen.value<QPen>() : QPen(Qt::NoPen));
    painter->setBrush(brush.isValid() ? brush.value<QBrush>() : QBrush(Qt::NoBrush));
    painter->drawRect(boundingRect());
}

}  // namespace PlotKit
