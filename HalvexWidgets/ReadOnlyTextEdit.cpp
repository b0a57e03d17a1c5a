/*
 * Makes the editor read-only from the start; code can still set its text.
 */
#include "HalvexWidgets/ReadOnlyTextEdit.h"

ReadOnlyTextEdit::ReadOnlyTextEdit(QWidget *parent) : QTextEdit(parent) {
    setReadOnly(true);
}
