#pragma once

// Answers the dialogs opened through DialogRunner from inside their own modal event loop, the way
// a user does: the dialog really runs, so the control loop's readings, errors and `finished` keep
// arriving while it is open, and the answer comes a little later. Answers are taken in order: a
// path for a file dialog (empty cancels), "yes" or "no" for a question.

#include "views/DialogRunner.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

class EventLoopAnswers {
  public:
    EventLoopAnswers() {
        m_previous = DialogRunner::setRunner([this](QDialog &dialog) { return run(dialog); });
    }
    ~EventLoopAnswers() { DialogRunner::setRunner(m_previous); }
    EventLoopAnswers(const EventLoopAnswers &) = delete;
    EventLoopAnswers &operator=(const EventLoopAnswers &) = delete;

    std::deque<QString> answers;
    // The title of every dialog, and the text of every question, in the order they opened.
    QStringList asked;
    QStringList texts;
    // Runs inside the dialog's event loop just before the answer is given.
    std::function<void()> whileOpen;
    int delayMs = 50;

  private:
    int run(QDialog &dialog) {
        asked << dialog.windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(&dialog))
            texts << box->text();
        const QString reply = answers.empty() ? QString() : answers.front();
        if (!answers.empty())
            answers.pop_front();
        // Chosen before the dialog runs: its folder view fills in the background, and a name set
        // later may be read against a folder that is still changing.
        auto *files = qobject_cast<QFileDialog *>(&dialog);
        if (files && !reply.isEmpty())
            files->selectFile(reply);
        QTimer::singleShot(delayMs, &dialog, [this, &dialog, reply] {
            if (whileOpen)
                whileOpen();
            answer(dialog, reply);
        });
        return dialog.exec();
    }

    static void answer(QDialog &dialog, const QString &reply) {
        if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
            if (reply.isEmpty()) {
                files->reject();
                return;
            }
            // done(), not accept(): the test decides, without the dialog's own checks and questions.
            static_cast<QDialog *>(files)->done(QDialog::Accepted);
            return;
        }
        if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
            box->button(reply == QLatin1String("yes") ? QMessageBox::Yes : QMessageBox::No)->click();
            return;
        }
        dialog.reject();
    }

    DialogRunner::Runner m_previous;
};
