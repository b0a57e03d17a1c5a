/*
 * Adds a folder action to a line edit, with an icon coloured from the application palette.
 */
#include "HalvexWidgets/DirectoryLineEdit.h"

#include "IconFont/IconFont.h"

#include <QAction>
#include <QApplication>
#include <QPalette>

namespace {
QIcon folderIcon() {
    return IconFont::icon(QStringLiteral("mdi6.folder"), QApplication::palette().color(QPalette::ButtonText));
}
}  // namespace

DirectoryLineEdit::DirectoryLineEdit(const QString &text, QWidget *parent) : QLineEdit(text, parent) {
    setPlaceholderText(tr("Select a directory"));
    open = addAction(folderIcon(), QLineEdit::TrailingPosition);
}

void DirectoryLineEdit::updateTheme() {
    // The icon keeps the colour it was drawn with, so this is needed after a palette change.
    // Connections to the action survive.
    open->setIcon(folderIcon());
}
