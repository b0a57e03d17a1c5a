/*
 * Shows Qt's modal file dialogs and returns the choice as plain strings, with a cancelled dialog
 * giving an empty result. The texts go through Text::tr, so they can be translated.
 */
#include "HalvexFileFunctions/path_dialogs.h"

#include "HalvexFilePathChecker/path_checker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// The library's texts share one translation context, in a form lupdate reads.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(HalvexFileFunctions)
};

}  // namespace

QString directory_from_dialog(QWidget *parent, const QString &init_directory) {
    return QFileDialog::getExistingDirectory(parent, Text::tr("Select Directory"), init_directory);
}

QMap<QString, QString> path_from_dialog(QWidget *parent, const QString &init_directory) {
    const QString start = init_directory.isEmpty() ? QDir::homePath() : init_directory;
    const QString chosen = QFileDialog::getSaveFileName(parent, Text::tr("Save Data"), start,
                                                        Text::tr("CSV (Comma delimited) (*.csv)"));
    if (chosen.isEmpty())
        return {};
    const QFileInfo info(chosen);
    QString name = info.fileName();
    // The comparison is exact, so "run.csv" becomes "run" but "run.CSV" keeps its ending; a file
    // named just ".csv" has no suffix by file_suffix and is left whole. The 4 is the length of
    // ".csv".
    if (file_suffix(name) == QLatin1String(".csv"))
        name.chop(4);
    return {{QStringLiteral("filepath"), info.absolutePath()}, {QStringLiteral("filename"), name}};
}

QString directoryFromDialog(QWidget *parent, const QString &init_directory) {
    qWarning("directoryFromDialog is deprecated, please use directory_from_dialog instead.");
    return directory_from_dialog(parent, init_directory);
}

QMap<QString, QString> pathFromDialog(QWidget *parent, const QString &init_directory) {
    qWarning("pathFromDialog is deprecated, please use path_from_dialog instead.");
    return path_from_dialog(parent, init_directory);
}
