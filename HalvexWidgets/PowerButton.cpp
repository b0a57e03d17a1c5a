#include "HalvexWidgets/PowerButton.h"

#include "IconFont/IconFont.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace {
constexpr qreal kCornerRadius = 0.37;  // of the width and of the height
}  // namespace

PowerButton::PowerButton(const QColor &iconColour, QWidget *parent) : QPushButton(parent) {
    setCheckable(true);
    setMinimumSize(30, 30);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    changeIconColour(iconColour);
}

void PowerButton::changeIconColour(const QColor &colour) {
    m_iconColour = colour;
    setIcon(IconFont::icon(QStringLiteral("mdi6.power"), colour));
}

void PowerButton::_fitIcon() {
    const int side = static_cast<int>(0.75 * std::min(width(), height()));
    setIconSize(QSize(side, side));
}

// The style sheets give the button a corner radius of 37 %, which Qt's style-sheet engine does
// not understand (it draws square corners). So the face is drawn as usual into a pixmap and laid
// down with those rounded, anti-aliased corners.
void PowerButton::paintEvent(QPaintEvent *) {
    _fitIcon();
    QStyleOptionButton option;
    initStyleOption(&option);
    QPixmap face(size());
    face.fill(Qt::transparent);
    {
        QPainter facePainter(&face);
        style()->drawControl(QStyle::CE_PushButton, &option, &facePainter, this);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(face));
    painter.drawRoundedRect(QRectF(rect()), kCornerRadius * width(), kCornerRadius * height());
}

void PowerButton::resizeEvent(QResizeEvent *event) {
    QPushButton::resizeEvent(event);
    _fitIcon();
}
