/*
 * Builds the menu once and turns the user's choices into calls on the host. The automatic ranging
 * marks are read back from the host at each popup, while the mouse mode mark moves by a click or
 * through showMouseMode. The actions' handlers hold the host by reference, so it must outlive the
 * menu.
 */
#include "PlotKit/ViewBoxMenu.h"

#include <QActionGroup>
#include <QMenu>

#include "PlotKit/ViewHost.h"

namespace PlotKit {

ViewBoxMenu::ViewBoxMenu(ViewHost &host) : m_host(host), m_menu(std::make_unique<QMenu>()) {
    m_menu->setTitle(tr("View Box options"));
    QAction *all = m_menu->addAction(tr("View All"));
    QObject::connect(all, &QAction::triggered, m_menu.get(), [&host] { host.viewAll(); });
    m_autoXAction = m_menu->addAction(tr("Auto-range X"));
    m_autoXAction->setCheckable(true);
    QObject::connect(m_autoXAction, &QAction::toggled, m_menu.get(),
                     [&host](bool on) { host.setAxisAutoRange(Qt::Horizontal, on); });
    m_autoYAction = m_menu->addAction(tr("Auto-range Y"));
    m_autoYAction->setCheckable(true);
    QObject::connect(m_autoYAction, &QAction::toggled, m_menu.get(),
                     [&host](bool on) { host.setAxisAutoRange(Qt::Vertical, on); });
    QMenu *mode = m_menu->addMenu(tr("Mouse Mode"));
    // An action group is exclusive by default, so checking one mode unchecks the other.
    auto *group = new QActionGroup(mode);
    m_panAction = mode->addAction(tr("Pan"));
    m_rectAction = mode->addAction(tr("Zoom to rectangle"));
    for (QAction *a : {m_panAction, m_rectAction}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    m_panAction->setChecked(true);
    // triggered is not emitted by setChecked, so showMouseMode moves the mark without calling back
    // into the host.
    QObject::connect(m_panAction, &QAction::triggered, m_menu.get(),
                     [&host] { host.setRectangleMouseMode(false); });
    QObject::connect(m_rectAction, &QAction::triggered, m_menu.get(),
                     [&host] { host.setRectangleMouseMode(true); });
}

ViewBoxMenu::~ViewBoxMenu() = default;

void ViewBoxMenu::showMouseMode(bool rectangle) {
    (rectangle ? m_rectAction : m_panAction)->setChecked(true);
}

void ViewBoxMenu::popup(QPoint screenPos) {
    // setChecked emits toggled when a mark changes; unblocked, merely opening the menu could call
    // setAxisAutoRange.
    const QSignalBlocker bx(m_autoXAction), by(m_autoYAction);
    m_autoXAction->setChecked(m_host.axisAutoRange(Qt::Horizontal));
    m_autoYAction->setChecked(m_host.axisAutoRange(Qt::Vertical));
    m_menu->popup(screenPos);
}

}  // namespace PlotKit
