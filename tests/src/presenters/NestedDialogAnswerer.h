#pragma once

// Answers the dialogs opened through DialogRunner the way a person does: the dialog really runs
// its modal event loop, so queued signals, timers and focus changes are delivered while it is
// open. Each answer may first do something while the dialog shows (make the stage fail, move the
// focus) and wait for a condition before it is given.

#include "views/DialogRunner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

class NestedDialogAnswerer {
  public:
    struct Answer {
        // A path for a file dialog (empty cancels), "yes" or "no" for a question.
        QString reply;
        // Run once the dialog's event loop is running.
        std::function<void()> whileOpen;
        // The answer is given once this holds (or after the time-out); empty means at once.
        std::function<bool()> answerWhen;
        int timeoutMs = 10000;
    };

    NestedDialogAnswerer() {
        DialogRunner::setRunner([this](QDialog &dialog) { return run(dialog); });
    }
    ~NestedDialogAnswerer() { DialogRunner::setRunner({}); }
    NestedDialogAnswerer(const NestedDialogAnswerer &) = delete;
    NestedDialogAnswerer &operator=(const NestedDialogAnswerer &) = delete;

    std::deque<Answer> answers;
    QStringList asked;
    // Whether the condition of each answer held before its time-out, in order.
    QList<bool> conditionsMet;

  private:
    int run(QDialog &dialog) {
        asked << dialog.windowTitle();
        Answer answer = answers.empty() ? Answer{} : answers.front();
        if (!answers.empty())
            answers.pop_front();
        auto *files = qobject_cast<QFileDialog *>(&dialog);
        // A file dialog answers through its selection, which Qt's own dialog resets as it closes:
        // it is not shown, but the same nested event loop runs while it is "open".
        QEventLoop fileLoop;
        QPointer<QDialog> shown(&dialog);
        auto *poll = new QTimer(&dialog);
        auto started = std::make_shared<QElapsedTimer>();
        auto opened = std::make_shared<bool>(false);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, &dialog, [&, this, shown, poll, answer, started, opened] {
            if (!shown)
                return;
            if (!*opened) {
                *opened = true;
                started->start();
                if (answer.whileOpen)
                    answer.whileOpen();
                return;
            }
            const bool met = !answer.answerWhen || answer.answerWhen();
            if (!met && started->elapsed() < answer.timeoutMs)
                return;
            poll->stop();
            conditionsMet << met;
            if (files) {
                fileLoop.exit(answer.reply.isEmpty() ? QDialog::Rejected : QDialog::Accepted);
                return;
            }
            give(*shown, answer.reply);
        });
        poll->start();
        if (!files)
            return dialog.exec();
        const int result = fileLoop.exec();
        delete poll;
        if (result == QDialog::Accepted)
            files->selectFile(answer.reply);
        return result;
    }

    static void give(QDialog &dialog, const QString &reply) {
        if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
            if (QAbstractButton *button =
                    box->button(reply == QLatin1String("yes") ? QMessageBox::Yes : QMessageBox::No)) {
                button->click();
                return;
            }
        }
        dialog.reject();
    }
};
