#pragma once

#include <QLineEdit>
#include <QString>

class QAction;

// A path field with a folder button at its end. The owner connects `open` to its own directory
// dialog; the field opens none itself.
class DirectoryLineEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit DirectoryLineEdit(const QString &text = QString(), QWidget *parent = nullptr);

    QAction *open;

  public slots:
    // Draws the folder glyph again in the palette's current button-text colour.
    void updateTheme();
};
