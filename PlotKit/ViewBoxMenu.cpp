#include "PlotKit/ViewBoxMenu.h"

#include <QActionGroup>
#include <QMenu>

#include "PlotKit/ViewBox.h"

namespace PlotKit {

ViewBoxMenu::ViewBoxMenu(ViewBox &box) : m_box(box), m_menu(std::make_unique<QMenu>()) {
    m_menu->setTitle(ViewBox::tr("View Box options"));
    QAction *all = m_menu->addAction(ViewBox::tr("View All"));
    QObject::connect(all, &QAction::triggered, &box, [&box] { box.autoRange(); });
    m_autoXAction = m_menu->addAction(ViewBox::tr("Auto-range X"));
    m_autoXAction->setCheckable(true);
    QObject::connect(m_autoXAction, &QAction::toggled, &box,
                     [&box](bool on) { box.enableAutoRange(ViewBox::XAxis, on); });
    m_autoYAction = m_menu->addAction(ViewBox::tr("Auto-range Y"));
    m_autoYAction->setCheckable(true);
    QObject::connect(m_autoYAction, &QAction::toggled, &box,
                     [&box](bool on) { box.enableAutoRange(ViewBox::YAxis, on); });
    QMenu *mode = m_menu->addMenu(ViewBox::tr("Mouse Mode"));
    auto *group = new QActionGroup(mode);
    m_panAction = mode->addAction(ViewBox::tr("Pan"));
    m_rectAction = mode->addAction(ViewBox::tr("Zoom to rectangle"));
    for (QAction *a : {m_panAction, m_rectAction}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    m_panAction->setChecked(true);
    QObject::connect(m_panAction, &QAction::triggered, &box, [&box] { box.setMouseMode(ViewBox::PanMode); });
    QObject::connect(m_rectAction, &QAction::triggered, &box,
                     [&box] { box.setMouseMode(ViewBox::RectMode); });
}

ViewBoxMenu::~ViewBoxMenu() = default;

void ViewBoxMenu::showMouseMode(bool rectangle) {
    (rectangle ? m_rectAction : m_panAction)->setChecked(true);
}

void ViewBoxMenu::popup(QPoint screenPos) {
    const QSignalBlocker bx(m_autoXAction), by(m_autoYAction);
    m_autoXAction->setChecked(m_box.isAutoRangeEnabled(ViewBox::XAxis));
    m_autoYAction->setChecked(m_box.isAutoRangeEnabled(ViewBox::YAxis));
    m_menu->popup(screenPos);
}

}  // namespace PlotKit
