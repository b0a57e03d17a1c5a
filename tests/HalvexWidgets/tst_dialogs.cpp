/*
 * Checks three dialogs: the error box, the one asking for a name and a number, and the save
 * progress box. Most properties are read without showing the dialog. The two-field dialog is also
 * run modally, with a click queued beforehand to end each run, and its result is carried over from
 * one run to the next.
 */
#include "HalvexWidgets/DualInputDialog.h"
#include "HalvexWidgets/ErrorDialog.h"
#include "HalvexWidgets/SaveProgressDialog.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

class TestDialogs : public QObject {
    Q_OBJECT
  private slots:
    void errorDialogTexts();
    void errorDialogDetailsKeepTheLines();
    void dualInputConfirmAndCancel();
    void dualInputLimits();
    void saveProgressDialog();
};

void TestDialogs::errorDialogTexts() {
    const QString logPath = QStringLiteral("/tmp/Halvex Quorvane.log");
    ErrorDialog dialog(QStringLiteral("Halvex Quorvane"), {QStringLiteral("ValueError: x\n")}, logPath);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Halvex Quorvane Error"));
    QCOMPARE(dialog.icon(), QMessageBox::Critical);
    QCOMPARE(dialog.standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    // The first argument supplies the name in both the title and the text, and the path is shown
    // unchanged, spaces included. The test creates no file there.
    QCOMPARE(dialog.text(), QStringLiteral("Halvex Quorvane has encountered an unexpected error.\n"
                                           "It has been logged in /tmp/Halvex Quorvane.log"));
    QVERIFY(!dialog.windowIcon().isNull());
}

void TestDialogs::errorDialogDetailsKeepTheLines() {
    const QStringList lines{QStringLiteral("  #0 first\n"), QStringLiteral("  #1 second\n"),
                            QStringLiteral("ValueError: third\n")};
    ErrorDialog dialog(QStringLiteral("P"), lines, QStringLiteral("log"));
    // The lines bring their own line breaks and are joined with nothing between them; adding a
    // separator would double the breaks.
    QCOMPARE(dialog.detailedText(), QStringLiteral("  #0 first\n  #1 second\nValueError: third\n"));
    // The details can be selected and copied by the user: a read-only text edit, not a label.
    const auto edits = dialog.findChildren<QTextEdit *>();
    QCOMPARE(edits.size(), 1);
    QVERIFY(edits.first()->isReadOnly());
}

void TestDialogs::dualInputConfirmAndCancel() {
    DualInputDialog dialog(QStringLiteral("Title"), QStringLiteral("Body"), QStringLiteral("Name"),
                           QStringLiteral("Value"), QStringLiteral("Add"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Title"));
    QCOMPARE(dialog.confirmButton()->text(), QStringLiteral("Add"));
    // Before the first confirmed run there is no pair, which is told apart from an empty name with
    // a value.
    QVERIFY(!dialog.result().has_value());

    // First run: confirm with an empty name.
    dialog.spinBox()->setValue(2.5);
    // The click is queued before exec_, because exec_ blocks in its own event loop. Without it the
    // dialog would stay open and the test would hang.
    QTimer::singleShot(0, dialog.confirmButton(), &QPushButton::click);
    auto result = dialog.exec_();
    QVERIFY(result.has_value());
    // An empty name is accepted, so a caller that needs one must check for it.
    QCOMPARE(result->first, QString());
    QCOMPARE(result->second, 2.5);

    // Second run cancelled: the first pair stays.
    dialog.lineEdit()->setText(QStringLiteral("other"));
    QTimer::singleShot(0, dialog.cancelButton(), &QPushButton::click);
    result = dialog.exec_();
    // A result after exec_ does not show that this run was confirmed: after a cancel it is still
    // the earlier pair, and the edited name is not in it.
    QVERIFY(result.has_value());
    QCOMPARE(result->first, QString());
    QCOMPARE(result->second, 2.5);
}

void TestDialogs::dualInputLimits() {
    DualInputDialog dialog(QStringLiteral("T"), QStringLiteral("B"), QStringLiteral("N"), QStringLiteral("V"),
                           QStringLiteral("OK"));
    dialog.show();
    // Sixteen letters are typed as key events and the last one, p, is dropped at the limit of
    // fifteen.
    QTest::keyClicks(dialog.lineEdit(), QStringLiteral("abcdefghijklmnop"));
    QCOMPARE(dialog.lineEdit()->text(), QStringLiteral("abcdefghijklmno"));
    dialog.spinBox()->setValue(11);
    // A value above the range is clamped to the maximum of 10, not refused.
    QCOMPARE(dialog.spinBox()->value(), 10.0);
    QCOMPARE(dialog.spinBox()->decimals(), 4);
    QCOMPARE(dialog.spinBox()->minimum(), 0.0);
    QVERIFY(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}

void TestDialogs::saveProgressDialog() {
    SaveProgressDialog dialog(QStringLiteral("Saving..."), QStringLiteral("Cancel"), 0, 10);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Saving Data"));
    // With a minimum duration of zero the dialog need not wait before it appears, even for a short
    // save.
    QCOMPARE(dialog.minimumDuration(), 0);
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.maximum(), 10);
    QCOMPARE(dialog.labelText(), QStringLiteral("Saving..."));
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
