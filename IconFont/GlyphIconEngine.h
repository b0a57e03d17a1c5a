#pragma once

// Private to the IconFont library.

#include <QColor>
#include <QIconEngine>
#include <QString>

namespace IconFont::detail {

// Paints one glyph of an icon font in one colour at exactly the requested size, so that an
// icon stays sharp however large or small it is drawn.
class GlyphIconEngine : public QIconEngine {
  public:
    GlyphIconEngine(const QString &family, char32_t codePoint, const QColor &colour);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;
    QString iconName() override;
    bool isNull() override { return false; }

    // Draws the glyph centred in `rect`, its em square as large as the rect's smaller side.
    static void paintGlyph(QPainter *painter, const QRectF &rect, const QString &family, char32_t codePoint,
                           const QColor &colour, QIcon::Mode mode);

  private:
    QString m_family;
    char32_t m_codePoint;
    QColor m_colour;
};

}  // namespace IconFont::detail
