#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QSvgWidget>
#include <QWidget>

// The program's About window: logo, name, purpose, what it is built with, and the copyright.
// A window of its own, without a parent.
class AboutDialog : public QWidget {
    Q_OBJECT
  public:
    explicit AboutDialog(QWidget *parent = nullptr);

    QSvgWidget *svg_logo;
    QLabel *title_text;
    // The running version, under the title, so a bug report can name it.
    QLabel *version_text;
    QLabel *about_text;
    QLabel *attribution_text;
    QLabel *copyright_text;
    QPushButton *license_button;
    QPushButton *third_party_button;
    QPushButton *close_button;

  public slots:
    // "light" shows the blue logo, "dark" the white one; anything else leaves it.
    void updateTheme(const QString &theme);

  protected:
    void keyPressEvent(QKeyEvent *event) override;

  private:
    void _loadLogo(const QString &resource);
};
