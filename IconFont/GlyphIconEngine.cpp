/*
 * Draws one character of an icon font as the picture of a QIcon. Direct painting and pixmap
 * requests both end in the static paintGlyph(), which takes all it needs as arguments and so can
 * be used without an engine. The pixmap route draws on a transparent pixmap of the requested size
 * and stamps the pixel ratio on it last.
 */
#include "IconFont/GlyphIconEngine.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>

namespace IconFont::detail {

namespace {
constexpr qreal kDisabledOpacity = 0.4;
}

GlyphIconEngine::GlyphIconEngine(const QString &family, char32_t codePoint, const QColor &colour)
    : m_family(family), m_codePoint(codePoint), m_colour(colour) {}

void GlyphIconEngine::paintGlyph(QPainter *painter, const QRectF &rect, const QString &family,
                                 char32_t codePoint, const QColor &colour, QIcon::Mode mode) {
    const qreal side = qMin(rect.width(), rect.height());
    // An empty rect has no room for a glyph. A side under half a pixel gets past this and would
    // round to 0, hence the minimum of 1 below.
    if (side <= 0) {
        return;
    }
    QFont font(family);
    font.setPixelSize(qMax(1, qRound(side)));
    // Never borrow a glyph from another font: a missing code point must not draw a letter.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
    font.setHintingPreference(QFont::PreferNoHinting);
    const QString text = QString::fromUcs4(&codePoint, 1);

    // The icon fonts draw each glyph inside the em square; centre that square in the rect.
    const QFontMetricsF metrics(font);
    const qreal em = font.pixelSize();
    const qreal left = rect.center().x() - metrics.horizontalAdvance(text) / 2.0;
    const qreal emTop = rect.center().y() - em / 2.0;
    // Ascent and descent share out the em: with em 20, ascent 18 and descent 6 the baseline lies
    // 20 * 18 / 24 = 15 below emTop.
    const qreal baseline = emTop + em * metrics.ascent() / (metrics.ascent() + metrics.descent());

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(font);
    painter->setPen(colour);
    if (mode == QIcon::Disabled) {
        // Multiplied, not replaced: a painter already at 0.5 draws at 0.2.
        painter->setOpacity(painter->opacity() * kDisabledOpacity);
    }
    painter->drawText(QPointF(left, baseline), text);
    painter->restore();
}

void GlyphIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) {
    paintGlyph(painter, rect, m_family, m_codePoint, m_colour, mode);
}

QPixmap GlyphIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) {
    return scaledPixmap(size, mode, state, 1.0);
}

// QIcon hands over the size in device pixels already multiplied by the scale.
QPixmap GlyphIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) {
    if (size.isEmpty()) {
        return QPixmap();
    }
    QPixmap result(size);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        paintGlyph(&painter, QRectF(QPointF(0, 0), QSizeF(result.size())), m_family, m_codePoint, m_colour,
                   mode);
    }
    // Set only after painting. With a ratio of 2 already in place the painter would scale the
    // device-pixel rect again and draw the glyph twice too large.
    result.setDevicePixelRatio(scale);
    return result;
}

QSize GlyphIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State) {
    return size;
}

QIconEngine *GlyphIconEngine::clone() const {
    return new GlyphIconEngine(m_family, m_codePoint, m_colour);
}

QString GlyphIconEngine::key() const {
    return QStringLiteral("IconFont::GlyphIconEngine");
}

// The code point is in hexadecimal and the colour includes alpha: 0x41 in opaque red ends in
// ":41:#ffff0000".
QString GlyphIconEngine::iconName() {
    return QStringLiteral("%1:%2:%3")
        .arg(m_family)
        .arg(quint32(m_codePoint), 0, 16)
        .arg(m_colour.name(QColor::HexArgb));
}

}  // namespace IconFont::detail
