#pragma once

#include <QString>
#include <QTextBrowser>
#include <QTime>

// A read-only log view whose messages start with the local time of day ("09:05: text").
// External links open in the browser.
class TextLog : public QTextBrowser {
    Q_OBJECT
  public:
    explicit TextLog(QWidget *parent = nullptr);

  public slots:
    // Hides QTextEdit::append: adds a paragraph stamped with the current time.
    void append(const QString &text);
    // The same, stamped with `time`.
    void append(const QString &text, const QTime &time);
};
