/*
 * Shows a license text in a read-only window, read from disk once in the constructor. loadLicense
 * takes the name from fileName and opens the first match among searchFolders. A failure goes
 * through readFailure, which logs it and returns a message, so the window shows the reason in
 * place of the license.
 */
#include "views/LicenseView.h"

#include "util/LoggingFunctions.h"
#include "util/WindowIcon.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcLicenseView, "src.views.LicenseView")

// Relative to the program's folder, where the install step puts the documentation.
const QString INSTALLED_DOC_FOLDER = QStringLiteral("../share/doc/quorvane");

QString readFailure(const QString &name, const QString &reason) {
    const QString text = QObject::tr("Could not read %1: %2.").arg(name, reason);
    qCCritical(lcLicenseView).noquote()
        << text << QStringLiteral("Searched:") << LicenseDialog::searchFolders().join(QStringLiteral(", "));
    return text;
}

}  // namespace

LicenseDialog::LicenseDialog(bool third_party, QWidget *parent) : QWidget(parent) {
    // Both suffixes begin with a space because they are appended directly to the application name.
    const QString suffix = third_party ? QStringLiteral(" Third Party License") : QStringLiteral(" License");
    setWindowTitle(QStringLiteral("Halvex ") + QApplication::applicationName() + suffix);
    setWindowIcon(window_icon());

    license_box = new QTextEdit(this);
    license_box->setReadOnly(true);
    license_box->setText(loadLicense(third_party));

    close_button = new QPushButton(tr("Close"), this);
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close_button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(license_box);
    layout->addLayout(buttons);
    resize(550, 600);
}

QString LicenseDialog::fileName(bool third_party) {
    return third_party ? QStringLiteral("THIRD-PARTY-LICENSES.txt") : QStringLiteral("LICENSE.txt");
}

// The order is the precedence: a copy in the working directory wins over one beside the program,
// and that one over the installed documentation.
QStringList LicenseDialog::searchFolders() {
    const QString programFolder = QCoreApplication::applicationDirPath();
    // cleanPath folds the "..": a program in /opt/app/bin gives /opt/app/share/doc/quorvane.
    return {QDir::currentPath(), programFolder,
            QDir::cleanPath(programFolder + QLatin1Char('/') + INSTALLED_DOC_FOLDER)};
}

QString LicenseDialog::loadLicense(bool third_party) {
    const QString name = fileName(third_party);
    QString path;
    for (const QString &folder : searchFolders()) {
        const QFileInfo candidate(QDir(folder).filePath(name));
        // exists() is true for a folder as well, so a folder of that name is passed over and the
        // search goes on.
        if (candidate.exists() && !candidate.isDir()) {
            path = candidate.filePath();
            break;
        }
    }
    if (path.isEmpty())
        return readFailure(name, tr("No such file or directory"));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return readFailure(name, file.errorString());
    // The limit bounds the memory used; a longer file is shown up to that point.
    const QByteArray bytes = file.read(MAX_LICENSE_BYTES);
    // A failed read can look like a short or empty one, so the error state is checked separately.
    // An empty file passes and leaves the box empty.
    if (file.error() != QFileDevice::NoError)
        return readFailure(name, file.errorString());
    return QString::fromUtf8(bytes);
}

void LicenseDialog::keyPressEvent(QKeyEvent *event) {
    // A plain QWidget does not close on Escape as a QDialog does, so the key is handled here.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
