/*
 * Shows rich text in a styled span: each setter stores its value and _render() rebuilds everything
 * from the fields, so the setters may be called in any order.
 */
#include "PlotKit/LabelItem.h"

#include <QFont>
#include <QTextDocument>
#include <QTextOption>

namespace PlotKit {

LabelItem::LabelItem(const QString &text, QGraphicsItem *parent) : QGraphicsTextItem(parent), m_text(text) {
    _render();
}

void LabelItem::setText(const QString &text) {
    m_text = text;
    _render();
}

void LabelItem::setColour(const QColor &colour) {
    m_colour = colour;
    _render();
}

void LabelItem::setSize(const QString &size) {
    m_size = size;
    _render();
}

void LabelItem::setFamily(const QString &family) {
    m_family = family;
    _render();
}

void LabelItem::setJustify(Qt::Alignment justify) {
    m_justify = justify;
    _render();
}

void LabelItem::_render() {
    // An empty family leaves the item's current font as it is.
    if (!m_family.isEmpty()) {
        QFont f = font();
        f.setFamily(m_family);
        setFont(f);
    }
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(m_justify);
    document()->setDefaultTextOption(option);
    // Passing all three to one arg() call keeps a "%1" inside the text from being replaced.
    setHtml(QStringLiteral("<span style='color: %1; font-size: %2;'>%3</span>")
                .arg(m_colour.name(QColor::HexArgb), m_size, m_text));
}

}  // namespace PlotKit
