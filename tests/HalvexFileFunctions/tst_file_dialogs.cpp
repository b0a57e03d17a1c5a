/*
 * Drives the library's modal dialogs without a user: asking for a profile name, confirming a
 * deletion, and choosing a save path or a folder. The library calls block until their dialog
 * closes, so each test first arms answerNext(), whose timer fires inside the dialog's own event
 * loop, records what is shown and then accepts or rejects it. The test then checks the returned
 * value or error, the recorded texts and the flag that says a dialog really appeared. Profiles
 * live under a temporary folder that init() puts in the LOCALAPPDATA variable.
 */
#include "Foundation/ErrorKinds.h"
#include "HalvexFileFunctions/ini_profiles.h"
#include "HalvexFileFunctions/path_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <optional>

namespace {

// Used for every profile call, so that makeProfile(), folder() and the dialogs all work on the
// same profile folder.
const QString SOFTWARE = QStringLiteral("Quorvane");

// Runs `answer` on the next modal dialog of type T once it is shown, from inside its event loop.
template <typename T>
void answerNext(std::function<void(T *)> answer, bool *answered) {
    *answered = false;
    // On the heap because it must outlive this function, which returns before the dialog exists.
    // For the same reason, `answered` and whatever `answer` captures by reference must stay alive
    // until the dialog has been handled.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, answered] {
        // The cast gives null when no modal widget is up or when it is of another type, and the
        // timer then simply tries again 10 ms later.
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before answering, because the answer may run an event loop of its own, in which
        // another tick would answer a second time.
        timer->stop();
        // Deletion is deferred because this code runs inside the timer's own signal, and deleting
        // it here would destroy the running lambda and its captures.
        timer->deleteLater();
        *answered = true;
        answer(dialog);
    });
    timer->start();
}

// Clicks the real button, so the box closes and reports its result as it would for a user. The box
// must offer that button, since button() gives null for one it lacks.
void clickButton(QMessageBox *box, QMessageBox::StandardButton button) {
    box->button(button)->click();
}

}  // namespace

class TestFileDialogs : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void profileNameDialog();
    void profileNameCancelled();
    void profileNameRefusals_data();
    void profileNameRefusals();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void deleteProfile();
    void deleteMissingProfile();
    void saveDataDialog_data();
    void saveDataDialog();
    void saveDataDialogCancelledAndHome();
    void directoryDialog();
    void deprecatedAliasesWarnAndForward();

  private:
    // Follows LOCALAPPDATA, so it is meaningful only between init() and cleanup().
    QString folder() const { return profile_folder(SOFTWARE); }
    // The one section and key are filler: the tests depend on the profile existing, not on what it
    // holds.
    void makeProfile(const QString &name) { write_ini_file(SOFTWARE, name, {{"s", {{"a", "1"}}}}); }
    std::optional<QTemporaryDir> m_dir;
};

void TestFileDialogs::init() {
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    // Must be set before any profile call, or the test would work on a folder outside the
    // temporary one.
    qputenv("LOCALAPPDATA", QFile::encodeName(m_dir->path()));
}

void TestFileDialogs::cleanup() {
    qunsetenv("LOCALAPPDATA");
    // Lets the event loop run until no modal dialog is left, so that the next test's timer can't
    // pick up one from this test.
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

void TestFileDialogs::profileNameDialog() {
    // Shows that the folder is absent at first, so the check at the end proves that the call
    // itself made it.
    QVERIFY(!QFileInfo::exists(folder()));
    bool answered = false;
    QString title, label;
    // Title and label are copied from inside the answer, while the dialog is still open.
    answerNext<QInputDialog>(
        [&](QInputDialog *dialog) {
            title = dialog->windowTitle();
            label = dialog->labelText();
            dialog->setTextValue("Lab 1");
            dialog->accept();
        },
        &answered);
    QCOMPARE(get_profile_name(nullptr, SOFTWARE), QStringLiteral("Lab 1"));
    QVERIFY(answered);
    QCOMPARE(title, QStringLiteral("Set Profile Name"));
    QCOMPARE(label, QStringLiteral("Settings profile name (cannot contain \\ / : * ? \" < > |):"));
    // A new user's profile folder is made rather than reported missing.
    QVERIFY(QFileInfo(folder()).isDir());
}

void TestFileDialogs::profileNameCancelled() {
    bool answered = false;
    answerNext<QInputDialog>(
        [](QInputDialog *dialog) {
            dialog->setTextValue("typed, then cancelled");
            dialog->reject();
        },
        &answered);
    // Cancelling gives an empty name and no error, even with text typed in. Accepting an empty
    // name is different and throws, as the refusal cases show.
    QCOMPARE(get_profile_name(nullptr, SOFTWARE), QString());
    QVERIFY(answered);
}

void TestFileDialogs::profileNameRefusals_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << ""
                           << "InvalidArgumentError"
                           << "No profile name given.";
    QTest::newRow("forbidden character") << "a?b"
                                         << "OSError"
                                         << "File name cannot contain \\ / : * ? \" < > |";
    // Refused for its slash, which stops a name from reaching outside the profile folder.
    QTest::newRow("slash") << "../x"
                           << "OSError"
                           << "File name cannot contain \\ / : * ? \" < > |";
    // Holds none of the forbidden characters, so it needs a check and a message of its own.
    QTest::newRow("parent") << ".."
                            << "OSError"
                            << "Invalid name: ..";
}

void TestFileDialogs::profileNameRefusals() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    bool answered = false;
    answerNext<QInputDialog>(
        [name](QInputDialog *dialog) {
            dialog->setTextValue(name);
            dialog->accept();
        },
        &answered);
    try {
        get_profile_name(nullptr, SOFTWARE);
        QFAIL("no error");
    } catch (const Error &error) {
        // The base class is caught and the kind compared as text, which lets one body serve cases
        // that throw different error types.
        QCOMPARE(error.kind(), kind);
        QCOMPARE(error.message(), message);
    }
    QVERIFY(answered);
}

void TestFileDialogs::overwriteQuestion_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

void TestFileDialogs::overwriteQuestion() {
    QFETCH(bool, yes);
    makeProfile("Lab 1");
    bool named = false;
    bool asked = false;
    QString title, text;
    bool defaultIsNo = false;
    answerNext<QInputDialog>(
        [&](QInputDialog *dialog) {
            // Armed from within the first answer and before accept(), because the overwrite
            // question opens only once the name is accepted, while get_profile_name is still
            // blocking. This timer ignores the input dialog, as it looks for a QMessageBox.
            answerNext<QMessageBox>(
                [&](QMessageBox *box) {
                    title = box->windowTitle();
                    text = box->text();
                    // The default button is the one Enter presses, so a hasty Enter must keep the
                    // existing profile.
                    defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
                    clickButton(box, yes ? QMessageBox::Yes : QMessageBox::No);
                },
                &asked);
            dialog->setTextValue("Lab 1");
            dialog->accept();
        },
        &named);
    // Answering No gives the same empty result as cancelling the name dialog.
    QCOMPARE(get_profile_name(nullptr, SOFTWARE), yes ? QStringLiteral("Lab 1") : QString());
    QVERIFY(named);
    QVERIFY(asked);
    QCOMPARE(title, QStringLiteral("Overwrite Profile?"));
    QCOMPARE(text,
             QStringLiteral("Settings profile with this name already exist, do you want to overwrite the "
                            "existing profile?"));
    QVERIFY(defaultIsNo);
}

void TestFileDialogs::deleteProfile() {
    makeProfile("old");
    bool asked = false;
    QString title, text;
    answerNext<QMessageBox>(
        [&](QMessageBox *box) {
            title = box->windowTitle();
            text = box->text();
            clickButton(box, QMessageBox::No);
        },
        &asked);
    // No must return false and leave the profile in place, which the list below confirms before
    // the same deletion is tried with Yes.
    QVERIFY(!delete_ini_file(nullptr, SOFTWARE, "old"));
    QVERIFY(asked);
    QCOMPARE(title, QStringLiteral("Delete Profile?"));
    QCOMPARE(text, QStringLiteral("Are you sure you want to delete the settings profile: old"));
    QCOMPARE(get_ini_file_list(SOFTWARE), QStringList{"old"});

    answerNext<QMessageBox>([](QMessageBox *box) { clickButton(box, QMessageBox::Yes); }, &asked);
    QVERIFY(delete_ini_file(nullptr, SOFTWARE, "old"));
    QVERIFY(asked);
    QCOMPARE(get_ini_file_list(SOFTWARE), QStringList());
}

// The question comes before the existence check, so the error appears only after Yes. That is why
// the test needs an armed answer and expects it to have been used.
void TestFileDialogs::deleteMissingProfile() {
    bool asked = false;
    answerNext<QMessageBox>([](QMessageBox *box) { clickButton(box, QMessageBox::Yes); }, &asked);
    try {
        delete_ini_file(nullptr, SOFTWARE, "ghost");
        QFAIL("no error");
    } catch (const FileNotFoundError &error) {
        QCOMPARE(error.message(), QStringLiteral("Profile ghost does not exist."));
    }
    QVERIFY(asked);
}

void TestFileDialogs::saveDataDialog_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("filename");
    QTest::newRow("csv extension stripped") << "run.csv"
                                            << "run";
    QTest::newRow("no extension kept whole") << "data"
                                             << "data";
    // Only a lower-case .csv is stripped, so this name keeps its extension.
    QTest::newRow("other case kept") << "run.CSV"
                                     << "run.CSV";
    // Stripping happens once: "run.csv.csv" loses its last four characters and stays "run.csv".
    QTest::newRow("only the last extension") << "run.csv.csv"
                                             << "run.csv";
}

void TestFileDialogs::saveDataDialog() {
    QFETCH(QString, chosen);
    QFETCH(QString, filename);
    bool answered = false;
    QString title, start;
    QStringList filters;
    answerNext<QFileDialog>(
        [&](QFileDialog *dialog) {
            title = dialog->windowTitle();
            // Read before the answer changes the folder, so it shows where the library opened the
            // dialog.
            start = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            // Typed as a user would: selectFile() names the file relative to the model's root,
            // which its own thread may not have moved yet, and then offers the folder itself.
            dialog->setDirectory(m_dir->path());
            // This is the object name of the name field in Qt's own file dialog. If the field
            // isn't found, nothing is typed and the comparison of the result fails.
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                edit->setText(chosen);
            // accept() is protected in QFileDialog, so it can't be called directly and is invoked
            // by name through the meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        },
        &answered);
    const auto result = path_from_dialog(nullptr, m_dir->path());
    QVERIFY(answered);
    QCOMPARE(title, QStringLiteral("Save Data"));
    QCOMPARE(start, m_dir->path());
    QCOMPARE(filters, QStringList{"CSV (Comma delimited) (*.csv)"});
    // The folder and the name come back under separate keys, with the full path left for the
    // caller to join.
    QCOMPARE(result, (QMap<QString, QString>{{"filepath", m_dir->path()}, {"filename", filename}}));
}

void TestFileDialogs::saveDataDialogCancelledAndHome() {
    bool answered = false;
    QString start;
    answerNext<QFileDialog>(
        [&](QFileDialog *dialog) {
            start = dialog->directory().absolutePath();
            dialog->reject();
        },
        &answered);
    // Without a start folder the dialog must open in the home folder, and cancelling gives an
    // empty map, not one with empty values.
    QCOMPARE(path_from_dialog(nullptr), (QMap<QString, QString>()));
    QVERIFY(answered);
    QCOMPARE(start, QDir::homePath());
}

void TestFileDialogs::directoryDialog() {
    // The folder has to exist beforehand, since the dialog accepts only an existing directory
    // here.
    QVERIFY(QDir(m_dir->path()).mkdir("target"));
    bool answered = false;
    QString title, start;
    answerNext<QFileDialog>(
        [&](QFileDialog *dialog) {
            title = dialog->windowTitle();
            start = dialog->directory().absolutePath();
            dialog->setDirectory(m_dir->path());
            // The name is typed relative to the folder set just above, so the expected result is
            // that folder plus "/target".
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                edit->setText(QStringLiteral("target"));
            QMetaObject::invokeMethod(dialog, "accept");
        },
        &answered);
    const QString chosen = directory_from_dialog(nullptr, m_dir->path());
    QVERIFY(answered);
    QCOMPARE(title, QStringLiteral("Select Directory"));
    QCOMPARE(start, m_dir->path());
    QCOMPARE(chosen, m_dir->path() + QStringLiteral("/target"));

    // answerNext() resets the flag to false, so `answered` can be reused and the last check speaks
    // for this second dialog alone.
    answerNext<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); }, &answered);
    QCOMPARE(directory_from_dialog(nullptr, m_dir->path()), QString());
    QVERIFY(answered);
}

// Each old name must log its warning and then show the same dialog as its replacement. Dismissing
// every dialog is enough to see the forwarding, and no setup is needed.
void TestFileDialogs::deprecatedAliasesWarnAndForward() {
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    bool answered = false;
    answerNext<QInputDialog>([](QInputDialog *dialog) { dialog->reject(); }, &answered);
    QTest::ignoreMessage(QtWarningMsg, "getProfileName is deprecated, please use get_profile_name instead.");
    QCOMPARE(getProfileName(nullptr, SOFTWARE), QString());

    answerNext<QMessageBox>([](QMessageBox *box) { clickButton(box, QMessageBox::No); }, &answered);
    QTest::ignoreMessage(QtWarningMsg, "deleteConfigFile is deprecated, please use delete_ini_file instead.");
    // No profile "p" was made, yet no error is expected, because answering No returns false before
    // its existence matters.
    QVERIFY(!deleteConfigFile(nullptr, SOFTWARE, "p"));

    answerNext<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); }, &answered);
    QTest::ignoreMessage(QtWarningMsg,
                         "directoryFromDialog is deprecated, please use directory_from_dialog instead.");
    QCOMPARE(directoryFromDialog(nullptr, m_dir->path()), QString());

    answerNext<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); }, &answered);
    QTest::ignoreMessage(QtWarningMsg, "pathFromDialog is deprecated, please use path_from_dialog instead.");
    QCOMPARE(pathFromDialog(nullptr, m_dir->path()), (QMap<QString, QString>()));
    QVERIFY(answered);
    QT_WARNING_POP
}

// Starts a full QApplication, which widgets and modal dialogs need.
QTEST_MAIN(TestFileDialogs)
#include "tst_file_dialogs.moc"
