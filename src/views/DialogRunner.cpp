/*
 * Keeps one process-wide runner and hands each dialog to it, or to QDialog::exec when none is set.
 */
#include "views/DialogRunner.h"

#include <QDialog>

namespace {
DialogRunner::Runner &currentRunner() {
    static DialogRunner::Runner runner;
    return runner;
}
}  // namespace

int DialogRunner::exec(QDialog &dialog) {
    if (const Runner &runner = currentRunner())
        return runner(dialog);
    return dialog.exec();
}

DialogRunner::Runner DialogRunner::setRunner(Runner runner) {
    // Taken out first, because the assignment below overwrites it.
    Runner previous = std::move(currentRunner());
    currentRunner() = std::move(runner);
    return previous;
}
