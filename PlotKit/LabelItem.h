#pragma once

#include <QColor>
#include <QGraphicsTextItem>

namespace PlotKit {

// A line of rich text with a colour, size, font family and justification.
class LabelItem : public QGraphicsTextItem {
    Q_OBJECT
  public:
    explicit LabelItem(const QString &text = QString(), QGraphicsItem *parent = nullptr);

    // The text is rich text; the style wraps it.
    void setText(const QString &text);
    QString text() const { return m_text; }
    void setColour(const QColor &colour);
    QColor colour() const { return m_colour; }
    // A CSS size such as "9pt".
    void setSize(const QString &size);
    QString size() const { return m_size; }
    void setFamily(const QString &family);
    QString family() const { return m_family; }
    void setJustify(Qt::Alignment justify);
    Qt::Alignment justify() const { return m_justify; }

  private:
    void _render();

    QString m_text;
    QColor m_colour = QColor(200, 200, 200);
    QString m_size = QStringLiteral("9pt");
    QString m_family;
    Qt::Alignment m_justify = Qt::AlignCenter;
};

}  // namespace PlotKit
