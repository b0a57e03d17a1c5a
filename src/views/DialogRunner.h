#pragma once

#include <functional>

class QDialog;

// Every dialog the graph panel opens runs through here, so that tests can answer a dialog
// (inspect it, fill it in, press its buttons) instead of waiting on a modal loop.
class DialogRunner {
  public:
    using Runner = std::function<int(QDialog &dialog)>;

    // Runs the dialog modally and returns its result code.
    static int exec(QDialog &dialog);
    // Replaces how dialogs are run; an empty runner restores QDialog::exec. Returns the previous one.
    static Runner setRunner(Runner runner);
};
