#pragma once

#include <QPoint>
#include <memory>

class QAction;
class QMenu;

namespace PlotKit {

class ViewBox;

// The view box's own right-click menu: view all, automatic ranging per axis, mouse mode.
class ViewBoxMenu {
  public:
    explicit ViewBoxMenu(ViewBox &box);
    ~ViewBoxMenu();

    QMenu *menu() const { return m_menu.get(); }
    // Shows the menu with its check marks taken from the box.
    void popup(QPoint screenPos);
    void showMouseMode(bool rectangle);

  private:
    ViewBox &m_box;
    std::unique_ptr<QMenu> m_menu;
    QAction *m_autoXAction = nullptr;
    QAction *m_autoYAction = nullptr;
    QAction *m_panAction = nullptr;
    QAction *m_rectAction = nullptr;
};

}  // namespace PlotKit
