#include "views/ConnectionToolBarView.h"

#include "HalvexWidgets/DefaultIcons.h"
#include "HalvexWidgets/WidgetUtilities.h"
#include "IconFont/IconFont.h"

#include <QApplication>
#include <QPalette>

namespace {

const QString CONNECT_ICON = QStringLiteral("mdi6.power-plug");
const QString DISCONNECT_ICON = QStringLiteral("mdi6.power-plug-off");

}  // namespace

ConnectionToolBar::ConnectionToolBar(QWidget *parent)
    : QToolBar(parent), m_iconColour(QApplication::palette().color(QPalette::ButtonText)) {
    // Without a context menu the user cannot hide the toolbar by accident.
    setContextMenuPolicy(Qt::PreventContextMenu);

    // The first icons use the provider's neutral colour; the first theme update re-colours them.
    search_action = new QAction(IconFont::icon(default_icons::SEARCH_ICON),
                                tr("&Search for Halvex Peltier Stages"), this);
    search_action->setStatusTip(tr("Search for connected Halvex Peltier Stages."));
    addAction(search_action);

    address_box = new QComboBox(this);
    address_box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    address_box->setMinimumContentsLength(32);
    addWidget(address_box);

    connect_action = new QAction(IconFont::icon(CONNECT_ICON), tr("&Connect to the selected device"), this);
    connect_action->setStatusTip(tr("Connect to the selected device."));
    connect_action->setCheckable(true);
    connect_action->setChecked(false);
    addAction(connect_action);
    addSeparator();
    // A toolbar's buttons take no focus by default; these two are reached with Tab too, before and
    // after the list, in the order they stand.
    for (QAction *action : {search_action, connect_action})
        widgetForAction(action)->setFocusPolicy(Qt::TabFocus);

    connect(connect_action, &QAction::toggled, this, &ConnectionToolBar::connectTriggered);
}

void ConnectionToolBar::updateTheme() {
    m_iconColour = QApplication::palette().color(QPalette::ButtonText);
    search_action->setIcon(IconFont::icon(default_icons::SEARCH_ICON, m_iconColour));
    _setConnectIcon(connect_action->isChecked());
    colour_toolbar_extension(this, m_iconColour);
}

void ConnectionToolBar::connectTriggered(bool checked) {
    _setConnectIcon(checked);
    const QString text =
        checked ? tr("Disconnect from the selected device.") : tr("Connect to the selected device.");
    connect_action->setText(text);
    connect_action->setStatusTip(text);
}

void ConnectionToolBar::deviceConnected(bool connected) {
    search_action->setEnabled(!connected);
    address_box->setEnabled(!connected);
    connect_action->setChecked(connected);
}

void ConnectionToolBar::_setConnectIcon(bool checked) {
    connect_action->setIcon(IconFont::icon(checked ? DISCONNECT_ICON : CONNECT_ICON, m_iconColour));
}
