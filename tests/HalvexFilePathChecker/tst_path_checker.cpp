/*
 * Checks the rules for where a file may be saved: which folder and name pairs pass, which message
 * a refused one gets, how a free name is found beside existing files, and which paths count as
 * creatable. Test tables write "@" for the temporary folder, and the test puts m_root in its place
 * before the call. init() makes that folder anew for each row and adds a regular file, plain-file,
 * which several cases use where a folder would be needed. Refusals arrive as InvalidArgumentError
 * and are compared by their text, while errors of the system arrive as OSError.
 */
#include "Foundation/ErrorKinds.h"
#include "HalvexFilePathChecker/path_checker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

// Creates an empty file, or empties an existing one. A failing QVERIFY2 returns only from this
// helper, so the calling test goes on after the failure is recorded.
void touch(const QString &path) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

// The message validate_save_path raises, or an empty text when it passes.
QString saveMessage(const QString &directory, const std::optional<QString> &name,
                    bool createParents = false) {
    // Only InvalidArgumentError becomes text; an OSError passes through to the caller.
    try {
        validate_save_path(directory, name, createParents);
        return {};
    } catch (const InvalidArgumentError &error) {
        return error.message();
    }
}

// The full message with all nine characters, shared by the tables and checked against the
// library's own text in forbiddenCharacterMessage.
const QString NINE = QStringLiteral("File name cannot contain \\ / : * ? \" < > |");

}  // namespace

class TestPathChecker : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void saveChecks_data();
    void saveChecks();
    void forbiddenCharacterMessage();
    void createsMissingParents();
    void createParentsUnderAFileIsAnOsError();
    void fullPath_data();
    void fullPath();
    void checkExisting_data();
    void checkExisting();
    void pathnameValidity_data();
    void pathnameValidity();
    void creatable();
    void deprecatedAliasesWarnAndForward();

  private:
    std::optional<QTemporaryDir> m_dir;
    // Path of the current m_dir, set again by init() because each new temporary folder has another
    // name.
    QString m_root;
};

void TestPathChecker::init() {
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->path();
    touch(m_root + QStringLiteral("/plain-file"));
}

void TestPathChecker::saveChecks_data() {
    QTest::addColumn<QString>("directory");  // relative to the test folder; "@" is replaced by it
    // Tells a name that was not given, passed as nullopt, from an empty one: the first is accepted
    // for an existing folder, the second gets "No file name entered".
    QTest::addColumn<bool>("hasName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");

    QTest::newRow("writable folder and name") << "@" << true << "run.csv"
                                              << "";
    QTest::newRow("folder only") << "@" << false << ""
                                 << "";
    QTest::newRow("empty directory") << "" << false << ""
                                     << "No save directory entered";
    // The working folder exists, yet "." and "./" are treated like an empty entry.
    QTest::newRow("dot directory") << "." << false << ""
                                   << "No save directory entered";
    QTest::newRow("dot slash directory") << "./" << false << ""
                                         << "No save directory entered";
    QTest::newRow("missing folder, no name") << "@/missing" << false << ""
                                             << "Save directory does not exist";
    // The later failure wins over the earlier one.
    QTest::newRow("missing folder with a name") << "@/missing" << true << "run.csv"
                                                << "Save path is not writable";
    QTest::newRow("empty name") << "@" << true << ""
                                << "No file name entered";
    QTest::newRow("question mark") << "@" << true << "a?b" << NINE;
    QTest::newRow("backslash") << "@" << true << "a\\b" << NINE;
    QTest::newRow("bar") << "@" << true << "a|b" << NINE;
    // A slash is a forbidden character, but the folder sub is also missing, and the writability
    // message of the later check replaces the one about the name.
    QTest::newRow("slash into a missing folder") << "@" << true << "sub/x.csv"
                                                 << "Save path is not writable";
    // The path exists, but only a folder counts as a save directory.
    QTest::newRow("folder is a regular file") << "@/plain-file" << false << ""
                                              << "Save directory does not exist";
    QTest::newRow("under a regular file") << "@/plain-file/sub" << true << "x.csv"
                                          << "Save path is not writable";
}

void TestPathChecker::saveChecks() {
    QFETCH(QString, directory);
    QFETCH(bool, hasName);
    QFETCH(QString, name);
    QFETCH(QString, message);
    directory.replace(QLatin1Char('@'), m_root);
    const auto fileName = hasName ? std::optional<QString>(name) : std::nullopt;
    QCOMPARE(saveMessage(directory, fileName), message);
    // An empty message shows only that nothing was thrown, so accepted cases are called again to
    // check that the result is true.
    if (message.isEmpty())
        QVERIFY(validate_save_path(directory, fileName));
}

void TestPathChecker::forbiddenCharacterMessage() {
    QCOMPARE(forbidden_characters_message(), NINE);
    // Tries each of the nine characters between two letters, for example "a:b".
    for (const QChar c : QStringLiteral("\\/:*?\"<>|")) {
        const QString name = QStringLiteral("a") + c + QStringLiteral("b");
        QVERIFY2(contains_forbidden_character(name), qPrintable(name));
    }
    // Spaces, parentheses, the degree sign and the hyphen are allowed in names.
    QVERIFY(!contains_forbidden_character(QStringLiteral("Temperature (°C) run-1.csv")));
}

void TestPathChecker::createsMissingParents() {
    // None of the three levels exists yet, so the call has to create the whole chain and not just
    // the last folder.
    const QString deep = m_root + QStringLiteral("/a/b/c");
    QVERIFY(validate_save_path(deep, QStringLiteral("run.csv"), true));
    QVERIFY(QFileInfo(deep).isDir());
}

void TestPathChecker::createParentsUnderAFileIsAnOsError() {
    try {
        // The folder sub cannot be created because its parent is a regular file. With parent
        // creation switched on, the failure must come out as an OSError that names the path, not
        // as one of the save messages.
        validate_save_path(m_root + QStringLiteral("/plain-file/sub"), std::nullopt, true);
        QFAIL("no error");
    } catch (const InvalidArgumentError &) {
        QFAIL("the system's error should be passed on, not a save message");
    } catch (const OSError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("plain-file")), qPrintable(error.message()));
    }
}

void TestPathChecker::fullPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("good") << "@/run.csv"
                          << "";
    // Splitting the path leaves an empty folder part, which gets the same message as an empty
    // directory in saveChecks_data, although a relative name could be written to the working
    // folder.
    QTest::newRow("bare name has no folder") << "run.csv"
                                             << "No save directory entered";
    QTest::newRow("bad name") << "@/a*b.csv" << NINE;
    QTest::newRow("missing folder") << "@/missing/run.csv"
                                    << "Save path is not writable";
}

void TestPathChecker::fullPath() {
    QFETCH(QString, path);
    QFETCH(QString, message);
    path.replace(QLatin1Char('@'), m_root);
    QString got;
    try {
        validate_full_path(path);
    } catch (const InvalidArgumentError &error) {
        got = error.message();
    }
    QCOMPARE(got, message);
}

void TestPathChecker::checkExisting_data() {
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << QStringList() << "data.csv"
                          << "data.csv";
    // Numbering starts at 2, as the file already there counts as the first, and the number goes
    // before the extension.
    QTest::newRow("taken") << QStringList{"data.csv"} << "data.csv"
                           << "data (2).csv";
    QTest::newRow("two taken") << QStringList{"data.csv", "data (2).csv"} << "data.csv"
                               << "data (3).csv";
    // The lowest free number is taken, not the one after the highest: with (3) present and (2)
    // free the result is (2).
    QTest::newRow("gap is used") << QStringList{"data.csv", "data (3).csv"} << "data.csv"
                                 << "data (2).csv";
    // Only the part after the last dot counts as the extension, so the number lands between
    // "a.tar" and ".gz".
    QTest::newRow("last extension only") << QStringList{"a.tar.gz"} << "a.tar.gz"
                                         << "a.tar (2).gz";
    QTest::newRow("no extension") << QStringList{"notes"} << "notes"
                                  << "notes (2)";
    // A name whose only dot comes first is taken as having no extension; otherwise the number
    // would go before ".hidden".
    QTest::newRow("leading dot is no extension") << QStringList{".hidden"} << ".hidden"
                                                 << ".hidden (2)";
    QTest::newRow("trailing dot is no extension") << QStringList{"a."} << "a."
                                                  << "a. (2)";
}

void TestPathChecker::checkExisting() {
    QFETCH(QStringList, existing);
    QFETCH(QString, asked);
    QFETCH(QString, expected);
    for (const QString &name : existing)
        touch(m_root + QLatin1Char('/') + name);
    QCOMPARE(check_existing(m_root + QLatin1Char('/') + asked), m_root + QLatin1Char('/') + expected);
}

void TestPathChecker::pathnameValidity_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("existing folder") << "@" << true;
    // Validity concerns the form of the path, not whether its folders exist.
    QTest::newRow("missing components are fine") << "@/not/there/yet.csv" << true;
    QTest::newRow("relative") << "relative/name.csv" << true;
    // 300 characters in one component exceed the 255 bytes that common file systems allow for a
    // name.
    QTest::newRow("component too long") << QStringLiteral("@/") + QString(300, QLatin1Char('x')) << false;
    // System calls end a path at the first NUL, so the rest of such a name would be lost.
    QTest::newRow("NUL inside") << QStringLiteral("@/a") + QChar(u'\0') + QStringLiteral("b") << false;
}

void TestPathChecker::pathnameValidity() {
    QFETCH(QString, path);
    QFETCH(bool, valid);
    path.replace(QLatin1Char('@'), m_root);
    QCOMPARE(_pathname_valid(path), valid);
}

void TestPathChecker::creatable() {
    // The folder that would hold the file must exist and be a folder: the first path passes, a
    // missing parent fails, and so does a regular file as parent.
    QVERIFY(_path_creatable(m_root + QStringLiteral("/new.csv")));
    QVERIFY(!_path_creatable(m_root + QStringLiteral("/missing/new.csv")));
    QVERIFY(!_path_creatable(m_root + QStringLiteral("/plain-file/new.csv")));
    // No folder part: the working folder decides.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_root));
    // The result is stored and the working folder restored before it is checked, because a failing
    // QVERIFY returns at once and would leave the process in the temporary folder.
    const bool bare = _path_creatable(QStringLiteral("new.csv"));
    QVERIFY(QDir::setCurrent(previous));
    QVERIFY(bare);

    // An existing path passes even if it is a regular file.
    QVERIFY(_pathExistsOrCreatable(m_root + QStringLiteral("/plain-file")));
    QVERIFY(_pathExistsOrCreatable(m_root + QStringLiteral("/new.csv")));
    QVERIFY(!_pathExistsOrCreatable(m_root + QStringLiteral("/missing/new.csv")));
    // The parent exists here, so it is the overlong name alone that makes the path fail.
    QVERIFY(!_pathExistsOrCreatable(m_root + QLatin1Char('/') + QString(300, QLatin1Char('x'))));
}

void TestPathChecker::deprecatedAliasesWarnAndForward() {
    // The old names are called on purpose, so the compiler's deprecation warnings are switched off
    // for this stretch.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QTest::ignoreMessage(QtWarningMsg, "validSaveCheck is deprecated, use validate_save_path instead");
    // Each expected warning is announced before its call, since ignoreMessage applies to messages
    // still to come and the test fails if one does not appear.
    QVERIFY(validSaveCheck(m_root, QStringLiteral("run.csv")));
    QTest::ignoreMessage(QtWarningMsg, "validFullPathCheck is deprecated, use validate_full_path instead");
    // The question mark makes validate_full_path throw, so the exception shows that the alias
    // passes its argument on.
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, validFullPathCheck(m_root + QStringLiteral("/a?.csv")));
    QTest::ignoreMessage(QtWarningMsg, "checkExisting is deprecated, use check_existing instead");
    // The leading :: is needed because the test method checkExisting hides the free function of
    // the same name inside this class.
    QCOMPARE(::checkExisting(m_root + QStringLiteral("/plain-file")),
             m_root + QStringLiteral("/plain-file (2)"));
    QT_WARNING_POP
}

QTEST_GUILESS_MAIN(TestPathChecker)
#include "tst_path_checker.moc"
