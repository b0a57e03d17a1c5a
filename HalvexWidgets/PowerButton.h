#pragma once

#include <QColor>
#include <QPushButton>

// A round checkable power button: the power glyph on the red (off) or green (on) background
// that the theme's style sheet gives it.
class PowerButton : public QPushButton {
    Q_OBJECT
  public:
    explicit PowerButton(const QColor &iconColour = QColor(Qt::white), QWidget *parent = nullptr);

    QColor iconColour() const { return m_iconColour; }

  public slots:
    void changeIconColour(const QColor &colour);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    void _fitIcon();

    QColor m_iconColour;
};
