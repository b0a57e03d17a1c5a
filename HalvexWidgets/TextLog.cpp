/*
 * Prefixes messages with a 24-hour time stamp.
 */
#include "HalvexWidgets/TextLog.h"

TextLog::TextLog(QWidget *parent) : QTextBrowser(parent) {
    setOpenExternalLinks(true);
}

void TextLog::append(const QString &text) {
    append(text, QTime::currentTime());
}

void TextLog::append(const QString &text, const QTime &time) {
    // Unqualified, this call would pick the one-argument overload above and recurse without end.
    QTextBrowser::append(time.toString(QStringLiteral("HH:mm")) + QStringLiteral(": ") + text);
}
