#pragma once

#include <QIcon>
#include <QLabel>
#include <QSize>

// A label that shows one icon at a set size, drawn from the icon at the widget's pixel ratio
// whenever icon or size changes (so glyph icons stay sharp).
class IconLabel : public QLabel {
    Q_OBJECT
  public:
    explicit IconLabel(const QIcon &icon = QIcon(), int iconSize = 16, QWidget *parent = nullptr);

    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon &icon);

    QSize iconSize() const { return m_iconSize; }
    void setIconSize(const QSize &size);

  private:
    void _refresh();

    QIcon m_icon;
    QSize m_iconSize;
};
