#include "PlotKit/GraphicsScene.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsSceneMouseEvent>

namespace PlotKit {

GraphicsScene::GraphicsScene(QObject *parent) : QGraphicsScene(parent) {
    // Plot items move and change size all the time; an index would cost more than it saves.
    setItemIndexMethod(NoIndex);
}

void GraphicsScene::mouseMoveEvent(QGraphicsSceneMouseEvent *event) {
    emit mouseMoved(event->scenePos());
    if (m_pressButton != Qt::NoButton &&
        (event->screenPos() - m_pressScreenPos).manhattanLength() >= QApplication::startDragDistance())
        m_moved = true;
    QGraphicsScene::mouseMoveEvent(event);
}

void GraphicsScene::mousePressEvent(QGraphicsSceneMouseEvent *event) {
    QGraphicsScene::mousePressEvent(event);
    if (m_pressButton != Qt::NoButton)
        return;  // a second button during a press does not start a click
    m_pressButton = event->button();
    m_pressScreenPos = event->screenPos();
    m_moved = false;
    QGraphicsItem *grabber = mouseGrabberItem();
    m_pressTakenByItem = event->isAccepted() && grabber &&
                         grabber->data(PASS_CLICKS_KEY).toString() != QLatin1String("passClicks");
}

void GraphicsScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event) {
    QGraphicsScene::mouseReleaseEvent(event);
    if (event->button() != m_pressButton)
        return;
    const bool click = !m_moved && !m_pressTakenByItem;
    m_pressButton = Qt::NoButton;
    if (!click)
        return;
    MouseClickEvent clickEvent(event->button(), event->scenePos(), event->modifiers());
    emit mouseClicked(&clickEvent);
}

}  // namespace PlotKit
