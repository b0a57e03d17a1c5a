#pragma once

#include <QProgressDialog>

// A modal progress window for saving that shows at once.
class SaveProgressDialog : public QProgressDialog {
    Q_OBJECT
  public:
    SaveProgressDialog(const QString &labelText, const QString &cancelButtonText, int minimum, int maximum,
                       QWidget *parent = nullptr);
};
