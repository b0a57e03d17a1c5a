#pragma once

#include <QPointF>
#include <Qt>

namespace PlotKit {

// A click on the plot's scene, handed to the scene's listeners in turn; a listener that handles it
// accepts it, and later listeners see that.
class MouseClickEvent {
  public:
    MouseClickEvent(Qt::MouseButton button, QPointF scenePos,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        : m_button(button), m_scenePos(scenePos), m_modifiers(modifiers) {}

    Qt::MouseButton button() const { return m_button; }
    QPointF scenePos() const { return m_scenePos; }
    Qt::KeyboardModifiers modifiers() const { return m_modifiers; }
    bool isAccepted() const { return m_accepted; }
    void accept() { m_accepted = true; }
    void ignore() { m_accepted = false; }

  private:
    Qt::MouseButton m_button;
    QPointF m_scenePos;
    Qt::KeyboardModifiers m_modifiers;
    bool m_accepted = false;
};

}  // namespace PlotKit
