/*
 * Imitates a user's drags, clicks and wheel turns on a QGraphicsScene without a view or a real
 * pointer. Events are delivered synchronously, so their effects can be checked as soon as a helper
 * returns.
 */
#pragma once

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>

// Sends mouse events straight to a scene, the way a view would.
inline void sendSceneMouse(QGraphicsScene *scene, QEvent::Type type, QPointF scenePos, Qt::MouseButton button,
                           Qt::MouseButtons buttons) {
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(scenePos);
    // No view maps the coordinates, so scene positions, rounded to whole pixels, also serve as
    // screen positions.
    event.setScreenPos(scenePos.toPoint());
    event.setButton(button);
    event.setButtons(buttons);
    event.setButtonDownScenePos(button, scenePos);
    event.setButtonDownScreenPos(button, scenePos.toPoint());
    // Starts the event as ignored, as QGraphicsView does.
    event.setAccepted(false);
    QCoreApplication::sendEvent(scene, &event);
}

inline void sceneDrag(QGraphicsScene *scene, QPointF from, QPointF to,
                      Qt::MouseButton button = Qt::LeftButton) {
    sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, from, button, button);
    const int steps = 5;
    // From 0 to 100 the moves land on 20, 40, 60, 80 and 100, so the last one reaches the target
    // before the release. A move changes no button, so the held one is passed in buttons.
    for (int k = 1; k <= steps; ++k)
        sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, from + (to - from) * k / steps, Qt::NoButton,
                       button);
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, to, button, Qt::NoButton);
}

inline void sceneClick(QGraphicsScene *scene, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, at, button, button);
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, at, button, Qt::NoButton);
}

inline void sceneWheel(QGraphicsScene *scene, QPointF at, int delta) {
    QGraphicsSceneWheelEvent event(QEvent::GraphicsSceneWheel);
    event.setScenePos(at);
    event.setScreenPos(at.toPoint());
    event.setDelta(delta);
    event.setOrientation(Qt::Vertical);
    event.setAccepted(false);
    QCoreApplication::sendEvent(scene, &event);
}
