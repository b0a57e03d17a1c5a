#include "HalvexFileFunctions/path_dialogs.h"

#include "HalvexFilePathChecker/path_checker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

QString tr(const char *text) {
    return QCoreApplication::translate("HalvexFileFunctions", text);
}

}  // namespace

QString directory_from_dialog(QWidget *parent, const QString &init_directory) {
    return QFileDialog::getExistingDirectory(parent, tr("Select Directory"), init_directory);
}

QMap<QString, QString> path_from_dialog(QWidget *parent, const QString &init_directory) {
    const QString start = init_directory.isEmpty() ? QDir::homePath() : init_directory;
    const QString chosen =
        QFileDialog::getSaveFileName(parent, tr("Save Data"), start, tr("CSV (Comma delimited) (*.csv)"));
    if (chosen.isEmpty())
        return {};
    const QFileInfo info(chosen);
    QString name = info.fileName();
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
