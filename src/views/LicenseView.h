#pragma once

#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

// A window showing one licence file: the program's own, or those of the software it uses.
// A window of its own, without a parent.
class LicenseDialog : public QWidget {
    Q_OBJECT
  public:
    explicit LicenseDialog(bool third_party = false, QWidget *parent = nullptr);

    QTextEdit *license_box;
    QPushButton *close_button;

    // Files above this are cut here: a licence text is far smaller.
    static constexpr qint64 MAX_LICENSE_BYTES = 4 * 1024 * 1024;

    // The file's text, or a sentence saying why it could not be read (also logged). Never throws.
    static QString loadLicense(bool third_party);
    static QString fileName(bool third_party);
    // Where the files are looked for, in order: the working directory, beside the program,
    // the installed documentation folder.
    static QStringList searchFolders();

  protected:
    void keyPressEvent(QKeyEvent *event) override;
};
