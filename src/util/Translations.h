#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

// Installs the program's translation for `locale` when one is delivered beside the program
// (quorvane_<locale>.qm in the program's folder or its "translations" folder), so a new
// language needs no code. Returns the file loaded, or an empty text when none was found.
QString install_translation(QCoreApplication &app, const QLocale &locale = QLocale::system());
