#pragma once

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QToolBar>

// The strip through which the user searches for stages, picks one and connects to it.
class ConnectionToolBar : public QToolBar {
    Q_OBJECT
  public:
    explicit ConnectionToolBar(QWidget *parent = nullptr);

    QAction *search_action;
    // One entry per stage found; each entry's data is its HalvexDeviceDetails.
    QComboBox *address_box;
    QAction *connect_action;

  public slots:
    // Re-colours the glyphs in the palette's current button-text colour.
    void updateTheme();
    void connectTriggered(bool checked);
    // While connected, searching and choosing another stage are locked.
    void deviceConnected(bool connected);

  private:
    void _setConnectIcon(bool checked);

    QColor m_iconColour;
};
