/*
 * Builds a file-name field with a validator that refuses edits bringing in a reserved character.
 */
#include "HalvexWidgets/SaveLineEdit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

SaveLineEdit::SaveLineEdit(const QString &text, QWidget *parent) : QLineEdit(text, parent) {
    setPlaceholderText(QStringLiteral("Enter file name"));
    setToolTip(QStringLiteral("Cannot contain any of the following: \\ / : * ? \" < > |"));
    // The closing * also matches an empty string, so an empty field counts as acceptable.
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\\\/:*?\"<>|]*")), this));
}
