/*
 * Looks for a translation file in three folders in turn and installs the first that loads; the
 * remaining folders are then not tried.
 */
#include "util/Translations.h"

#include "util/LoggingFunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QTranslator>

namespace {

Q_LOGGING_CATEGORY(lcTranslations, "src.util.Translations")

}  // namespace

QString install_translation(QCoreApplication &app, const QLocale &locale) {
    const QDir programFolder(QCoreApplication::applicationDirPath());
    // Beside the program in the build tree; under share/ once installed, as /usr/bin takes no folders.
    for (const QString &folder :
         {programFolder.filePath(QStringLiteral("translations")), programFolder.path(),
          programFolder.filePath(QStringLiteral("../share/quorvane/translations"))}) {
        // The unique_ptr deletes a translator that failed to load at the end of its pass, although
        // the application is its parent.
        auto translator = std::make_unique<QTranslator>(&app);
        if (translator->load(locale, QStringLiteral("quorvane"), QStringLiteral("_"), folder)) {
            // Read before release() empties the pointer; from then on the parent application
            // deletes the translator.
            const QString file = translator->filePath();
            app.installTranslator(translator.release());
            log_message(lcTranslations(), QStringLiteral("Translation loaded: %1").arg(file));
            return file;
        }
    }
    return {};
}
