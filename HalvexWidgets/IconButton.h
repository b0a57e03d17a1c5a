#pragma once

#include <QIcon>
#include <QPushButton>
#include <QString>

// A push button showing one icon at a fixed square size.
class IconButton : public QPushButton {
    Q_OBJECT
  public:
    // `iconPath` is a file or resource path; an empty path shows no icon.
    explicit IconButton(const QString &iconPath = QString(), double size = 15, QWidget *parent = nullptr);
    explicit IconButton(const QIcon &icon, double size = 15, QWidget *parent = nullptr);
};
