#pragma once

// Answers the dialogs the graph panel and the presenters open through DialogRunner, in order: a
// path for a file dialog (empty cancels), "yes"/"no" for a question.

#include "views/DialogRunner.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <deque>

// The button with `text` of a question that stays open while the event loop runs (QMessageBox::open),
// which DialogRunner does not see; null when it has none.
inline QAbstractButton *messageBoxButton(QMessageBox *box, const QString &text) {
    for (QAbstractButton *candidate : box->buttons()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

class DialogAnswers {
  public:
    DialogAnswers() {
        DialogRunner::setRunner([this](QDialog &dialog) { return answer(dialog); });
    }
    ~DialogAnswers() { DialogRunner::setRunner({}); }
    DialogAnswers(const DialogAnswers &) = delete;
    DialogAnswers &operator=(const DialogAnswers &) = delete;

    std::deque<QString> answers;
    QStringList asked;
    // The text of each question, in order (file dialogs add none).
    QStringList questions;

  private:
    int answer(QDialog &dialog) {
        asked << dialog.windowTitle();
        const QString reply = answers.empty() ? QString() : answers.front();
        if (!answers.empty())
            answers.pop_front();
        if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
            if (reply.isEmpty())
                return QDialog::Rejected;
            files->selectFile(reply);
            return QDialog::Accepted;
        }
        if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
            questions << box->text();
            box->button(reply == QLatin1String("yes") ? QMessageBox::Yes : QMessageBox::No)->click();
            return box->result();
        }
        return QDialog::Rejected;
    }
};
