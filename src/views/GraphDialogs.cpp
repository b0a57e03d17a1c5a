/*
 * Sets up question, save and open dialogs and runs them through DialogRunner::exec. Both file
 * dialogs share runFileDialog, which turns anything but acceptance into an empty string, and
 * filterSuffix gives the save dialog its default suffix from the filter in use.
 */
#include "views/GraphDialogs.h"

#include "views/DialogRunner.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

namespace GraphDialogs {

bool confirm(QWidget *parent, const QString &title, const QString &text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    DialogRunner::exec(box);
    // The answer comes from the clicked button and not from the result code, so a replaced runner
    // has to press Yes for a true; with no button clicked the answer is false.
    return box.clickedButton() && box.standardButton(box.clickedButton()) == QMessageBox::Yes;
}

QString filterSuffix(const QString &filter) {
    // Captures what follows the first "*.": "Images (*.png *.jpg)" gives "png", while "All files
    // (*)" does not match.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

namespace {
QString runFileDialog(QFileDialog &dialog) {
    if (DialogRunner::exec(dialog) != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}
}  // namespace

QString saveFile(QWidget *parent, const QString &caption, const QString &directory, const QString &filters) {
    QFileDialog dialog(parent, caption, directory, filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog adds the default suffix before its overwrite question; a platform dialog
    // may ask about "run" and then save "run.csv" over a file it never asked about.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QStringList filterList = dialog.nameFilters();
    // filterSelected reports later choices only, so the first filter's suffix is set here;
    // value(0) yields an empty string if the list is empty.
    dialog.setDefaultSuffix(filterSuffix(filterList.value(0)));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString &filter) { dialog.setDefaultSuffix(filterSuffix(filter)); });
    return runFileDialog(dialog);
}

QString openFile(QWidget *parent, const QString &caption, const QString &directory, const QString &filters) {
    QFileDialog dialog(parent, caption, directory, filters);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return runFileDialog(dialog);
}

}  // namespace GraphDialogs
