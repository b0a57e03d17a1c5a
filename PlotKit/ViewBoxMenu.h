#pragma once

#include <QCoreApplication>
#include <QPoint>
#include <memory>

class QAction;
class QMenu;

namespace PlotKit {

class ViewHost;

// The view box's own right-click menu: view all, automatic ranging per axis, mouse mode.
class ViewBoxMenu {
    Q_DECLARE_TR_FUNCTIONS(PlotKit::ViewBoxMenu)

  public:
    explicit ViewBoxMenu(ViewHost &host);
    ~ViewBoxMenu();

    QMenu *menu() const { return m_menu.get(); }
    // Shows the menu with its check marks taken from the box.
    void popup(QPoint screenPos);
    void showMouseMode(bool rectangle);

  private:
    ViewHost &m_host;
    std::unique_ptr<QMenu> m_menu;
    QAction *m_autoXAction = nullptr;
    QAction *m_autoYAction = nullptr;
    QAction *m_panAction = nullptr;
    QAction *m_rectAction = nullptr;
};

}  // namespace PlotKit
