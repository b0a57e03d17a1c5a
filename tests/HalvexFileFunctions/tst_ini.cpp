/*
 * Checks reading, writing and listing of INI profiles, partly on text in memory and partly on
 * files. Parsing tests hand a string straight to parse_ini_text; the others go through
 * write_ini_file, read_ini_file and get_ini_file_list, which find their folder through
 * LOCALAPPDATA. init() points that variable at a new temporary folder before a test or data row
 * runs, so rows cannot see each other's files. Tests with a _data partner take their input and
 * expected result from its rows, fetched by column name. Several tests compare file bytes or
 * folder contents as well as parsed values, because the layout on disk is part of what is checked.
 */
#include "Foundation/ErrorKinds.h"
#include "HalvexFileFunctions/ini_format.h"
#include "HalvexFileFunctions/ini_profiles.h"
#include "file_test_support.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

// QTest::addColumn and QFETCH keep values in QVariant, which needs IniProfile known to the
// meta-type system. The macro has to stand at global scope and before the first use as a column.
Q_DECLARE_METATYPE(IniProfile)

namespace {

const QString SOFTWARE = QStringLiteral("Quorvane");

}  // namespace

// Qt Test runs the private slots as tests, except init and cleanup, which frame them, and the
// _data slots, which fill tables. A _data slot must keep the name of its test plus the suffix, or
// the test finds no rows.
class TestIni : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void parses_data();
    void parses();
    void parseErrors_data();
    void parseErrors();
    void roundTrips_data();
    void roundTrips();
    void percentSignsWrittenRaw();
    void whatIsReadWritesBack_data();
    void whatIsReadWritesBack();
    void refusesWhatWouldNotReadBack_data();
    void refusesWhatWouldNotReadBack();
    void profileFileLayout();
    void replacingKeepsFolderTidy();
    void readMissingProfile();
    void namesCannotLeaveTheFolder_data();
    void namesCannotLeaveTheFolder();
    void undecodableProfile();
    void listsIniFiles();
    void folderWithoutLocalAppData();
    void deprecatedAliasesWarnAndForward();

  private:
    // Spells the path out by hand instead of calling profile_folder, so tests that read a written
    // file here also check where it was put. It creates nothing.
    QString profile(const QString &name) const {
        return m_dir->path() + QStringLiteral("/Halvex/") + SOFTWARE + QLatin1Char('/') + name +
               QStringLiteral(".ini");
    }
    // Optional so that init() can replace it: emplace() destroys the previous QTemporaryDir, which
    // deletes that folder and its files, before building the next.
    std::optional<QTemporaryDir> m_dir;
};

void TestIni::init() {
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    // Must come before the first profile call of a test. The environment takes bytes, hence the
    // file name encoding of the path.
    qputenv("LOCALAPPDATA", QFile::encodeName(m_dir->path()));
}

void TestIni::cleanup() {
    // Unset even where a test has already done so, which is harmless. The folder itself stays
    // until the next emplace() or the end of the test object.
    qunsetenv("LOCALAPPDATA");
}

void TestIni::parses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<IniProfile>("expected");

    // Only the ends of a key are stripped: "Ramp Time " becomes "ramp time" with its inner space
    // kept.
    QTest::newRow("both delimiters, keys lower-cased")
        << "[Stage]\nRamp Time = 2.5\nmargin: 0.1\n"
        << IniProfile{{"Stage", {{"ramp time", "2.5"}, {"margin", "0.1"}}}};
    // A lone carriage return ends a line too, so this text has four lines; the last one has no
    // line end at all.
    QTest::newRow("universal newlines")
        << "[s]\r\na = 1\rb = 2\r\nc = 3" << IniProfile{{"s", {{"a", "1"}, {"b", "2"}, {"c", "3"}}}};
    // Indentation of continuation lines is dropped. The blank line between two and three stays
    // because more value follows it; the two before b are dropped because none does.
    QTest::newRow("continuation lines keep blank lines, drop trailing ones")
        << "[s]\na = one\n  two\n\n\tthree\n\n\nb = x\n"
        << IniProfile{{"s", {{"a", "one\ntwo\n\nthree"}, {"b", "x"}}}};
    // A comment inside a value vanishes without leaving a blank line: "1", the comment and "more"
    // give "1\nmore".
    QTest::newRow("comment lines, even inside a value") << "# top\n[s]\n; note\na = 1\n  # skipped\n  more\n"
                                                        << IniProfile{{"s", {{"a", "1\nmore"}}}};
    QTest::newRow("no inline comments") << "[s]\na = 1 # not a comment ; nor this\n"
                                        << IniProfile{{"s", {{"a", "1 # not a comment ; nor this"}}}};
    // The colon after url splits the first line, so the later colon and equals sign belong to the
    // value. In the second, the equals sign comes first.
    QTest::newRow("first delimiter splits") << "[s]\nurl: http://h/?x=y\na = b: c\n"
                                            << IniProfile{{"s", {{"url", "http://h/?x=y"}, {"a", "b: c"}}}};
    // A line continues a value only when it is indented deeper than the key. Here b has the same
    // indentation as a, so it starts a new option.
    QTest::newRow("indented options stay options") << "[s]\n  a = 1\n  b = 2\n"
                                                   << IniProfile{{"s", {{"a", "1"}, {"b", "2"}}}};
    QTest::newRow("empty value and empty section") << "[s]\na =\n[t]\n"
                                                   << IniProfile{{"s", {{"a", ""}}}, {"t", {}}};
    // The name runs to the last closing bracket, giving "a] b", and the text behind it is ignored.
    QTest::newRow("section header up to its last bracket") << "[a] b] trailing\nk = v\n"
                                                           << IniProfile{{"a] b", {{"k", "v"}}}};
    // s lacks unit and gets C from DEFAULT; t has its own unit, so K wins.
    QTest::newRow("DEFAULT keys are inherited")
        << "[DEFAULT]\nunit = C\n[s]\na = 1\n[t]\nunit = K\n"
        << IniProfile{
               {"DEFAULT", {{"unit", "C"}}}, {"s", {{"a", "1"}, {"unit", "C"}}}, {"t", {{"unit", "K"}}}};
    // References ignore case, may reach into DEFAULT and may name a key that comes later: BASE
    // gives /data and name gives run, so file becomes /data/run.csv. A doubled percent sign
    // becomes a single one.
    QTest::newRow("interpolation")
        << "[DEFAULT]\nBase = /data\n[s]\nfile = %(BASE)s/%(name)s.csv\nname = run\npct = 50%%\n"
        << IniProfile{{"DEFAULT", {{"base", "/data"}}},
                      {"s", {{"file", "/data/run.csv"}, {"name", "run"}, {"pct", "50%"}, {"base", "/data"}}}};
    // An expanded value is not scanned again. b becomes "x%", and a then becomes "x%!"; a second
    // scan would reject the percent sign before the exclamation mark.
    QTest::newRow("nested interpolation") << "[s]\na = %(b)s!\nb = %(c)s%%\nc = x\n"
                                          << IniProfile{{"s", {{"a", "x%!"}, {"b", "x%"}, {"c", "x"}}}};
    QTest::newRow("full Unicode lower-casing")
        << QString("[s]\nΟΔΟΣ = 1\nİ = 2\nStraße = 3\n")
        << IniProfile{{"s", {{QString("οδος"), "1"}, {QString("i\u0307"), "2"}, {QString("straße"), "3"}}}};
    QTest::newRow("Unicode whitespace is stripped")
        << QString("[s]\na =\u00a0x\u3000\n") << IniProfile{{"s", {{"a", "x"}}}};
    // DEFAULT is expected first although it stands last in the text, and its keys follow a
    // section's own keys.
    QTest::newRow("sections and keys in file order")
        << "[zeta]\nb = 1\na = 2\n[alpha]\nc = 3\n[DEFAULT]\ny = 4\nx = 5\n"
        << IniProfile{{"DEFAULT", {{"y", "4"}, {"x", "5"}}},
                      {"zeta", {{"b", "1"}, {"a", "2"}, {"y", "4"}, {"x", "5"}}},
                      {"alpha", {{"c", "3"}, {"y", "4"}, {"x", "5"}}}};
    // Each expansion is built once: read as configparser reads, this fans out to 8^9 references.
    QString fanOut = "[s]\nk0 =\n";
    // Each level refers eight times to the one below, so k1 is eight references to k0. As k0 is
    // empty the results stay empty, and no length limit can cut the work short.
    for (int level = 1; level <= 10; ++level)
        fanOut +=
            QStringLiteral("k%1 = %2\n").arg(level).arg(QStringLiteral("%(k%1)s").arg(level - 1).repeated(8));
    // Expected result: the eleven keys k0 to k10, all empty. A null QString compares equal to an
    // empty one.
    IniSection empty;
    for (int level = 0; level <= 10; ++level)
        empty.insert(QStringLiteral("k%1").arg(level), QString());
    QTest::newRow("references fanning out to nothing") << fanOut << IniProfile{{"s", empty}};
}

// A value of 8^levels characters, built by references eight times over.
static QString fanningOutProfile(int levels) {
    // k0 holds 8 characters and each further level multiplies by 8. With levels 2 the last key is
    // k1, with 64 characters.
    QString text = "[s]\nk0 = xxxxxxxx\n";
    for (int level = 1; level < levels; ++level)
        text +=
            QStringLiteral("k%1 = %2\n").arg(level).arg(QStringLiteral("%(k%1)s").arg(level - 1).repeated(8));
    return text;
}

void TestIni::parses() {
    QFETCH(QString, text);
    QFETCH(IniProfile, expected);
    // "test.ini" is just a label for error messages; no such file is opened.
    QCOMPARE(parse_ini_text(text, "test.ini"), expected);
}

void TestIni::parseErrors_data() {
    QTest::addColumn<QString>("text");
    // Holds a part of the message, so a row can leave out text it does not care about.
    QTest::addColumn<QString>("message");
    QTest::newRow("no section header")
        << "a = 1\n"
        << "File contains no section headers.\nfile: 'test.ini', line: 1\n'a = 1'";
    QTest::newRow("section twice") << "[s]\na = 1\n[t]\n[s]\n"
                                   << "While reading from 'test.ini' [line  4]: section 's' already exists";
    QTest::newRow("key twice, by case")
        << "[s]\nRate = 1\nrate = 2\n"
        << "While reading from 'test.ini' [line  3]: option 'rate' in section 's' already exists";
    QTest::newRow("no delimiter, all lines listed")
        << "[s]\nbogus\na = 1\nalso bogus\n"
        << "Source contains parsing errors: 'test.ini'\n\t[line  2]: 'bogus'\n\t[line  4]: 'also bogus'";
    QTest::newRow("empty key") << "[s]\n= 1\n"
                               << "[line  2]: '= 1'";
    QTest::newRow("lone percent") << "[s]\na = 50%\n"
                                  << "'%' must be followed by '%' or '(', found: '%'";
    QTest::newRow("unclosed reference") << "[s]\na = %(b\n"
                                        << "bad interpolation variable reference '%(b'";
    QTest::newRow("missing reference")
        << "[s]\na = %(nope)s\n"
        << "option 'a' in section 's' contains an interpolation key 'nope' which is not a valid option name";
    QTest::newRow("self reference") << "[s]\na = %(a)s\n"
                                    << "Recursion limit exceeded in value substitution: option 'a'";
    // With 6 levels k5 would have 8^6 = 262144 characters, over the limit of 65536, while k4 with
    // 32768 still passes.
    QTest::newRow("interpolated value over the limit")
        << fanningOutProfile(6)
        << "Option 'k5' in section 's' is longer than 65536 characters once interpolated";
    // 500 bytes that configparser would expand to 8^10 characters.
    QTest::newRow("interpolated value of a billion characters")
        << fanningOutProfile(10) << "Option 'k5' in section 's' is longer than 65536 characters";
    // Values of 32768 characters are allowed, but not in every one of 600 sections.
    QString manySections = fanningOutProfile(5).replace("[s]", "[DEFAULT]");
    // Moving the keys to DEFAULT makes all 600 sections inherit them. The 32768 characters of k4
    // alone add up to 19660800, above the joint limit of 16777216, though no single value is too
    // long.
    for (int section = 0; section < 600; ++section)
        manySections += QStringLiteral("[s%1]\n").arg(section);
    QTest::newRow("interpolated values over the limit together")
        << manySections << "The values of the profile are longer than 16777216 characters together";
}

void TestIni::parseErrors() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
        parse_ini_text(text, "test.ini");
        // Reached only when nothing was thrown. QFAIL marks the test failed and returns, so a
        // silently accepted text cannot pass.
        QFAIL("no error");
    } catch (const ValueError &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
}

void TestIni::roundTrips_data() {
    QTest::addColumn<IniProfile>("written");
    // Separate from the written column because writing and reading normalise: key case and outer
    // whitespace do not survive.
    QTest::addColumn<IniProfile>("read");
    const IniProfile plain{{"Stage", {{"setpoint", "25.0"}, {"unit", "°C"}, {"empty", ""}}}};
    QTest::newRow("plain") << plain << plain;
    QTest::newRow("keys read back lower-cased")
        << IniProfile{{"s", {{"Rate", "1"}}}} << IniProfile{{"s", {{"rate", "1"}}}};
    // Lines after the first are indented in the file, which keeps "[not a section]" and "x = y"
    // part of the value instead of a header and an option.
    const IniProfile multi{{"s", {{"notes", "one\ntwo\n\n[not a section]\nx = y"}}}};
    QTest::newRow("multi-line value") << multi << multi;
    // The mark is harmless in the first line of a value, since it follows "a = " and so does not
    // start the line.
    const IniProfile marks{{"s", {{"a", "# first line may look like a comment"}, {"b", "x=y:z ; w"}}}};
    QTest::newRow("delimiters and marks inside values") << marks << marks;
    QTest::newRow("whitespace around values")
        << IniProfile{{"s", {{"a", "  x  "}, {"b", "y\n\n"}}}} << IniProfile{{"s", {{"a", "x"}, {"b", "y"}}}};
    // Spaces in a section name are kept, unlike those around keys, and a section without keys
    // still comes back.
    const IniProfile sections{{" spaced name ", {{"a", "1"}}}, {"a]b", {{"c", "2"}}}, {"empty", {}}};
    QTest::newRow("unusual section names") << sections << sections;
    const IniProfile defaults{{"DEFAULT", {{"a", "1"}}}};
    QTest::newRow("DEFAULT alone") << defaults << defaults;
    QTest::newRow("trailing space of a key")
        << IniProfile{{"s", {{"a ", "1"}}}} << IniProfile{{"s", {{"a", "1"}}}};
    // "[a = 1" has no closing bracket and "[] = 2" has no name between its brackets, so neither
    // line is a header.
    QTest::newRow("key starting with [ on a line that is no header")
        << IniProfile{{"s", {{"[a", "1"}, {"[]", "2"}}}} << IniProfile{{"s", {{"[a", "1"}, {"[]", "2"}}}};
}

// Percent signs are written as given and read back raw as given, as configparser does it.
void TestIni::percentSignsWrittenRaw() {
    // pid repeats kp from DEFAULT because a section must list the keys it inherits; the writer
    // refuses a profile where one is missing.
    const IniProfile raw{
        {"DEFAULT", {{"kp", "2.5"}}},
        {"pid", {{"pct", "100%%"}, {"gain", "%(kp)s"}, {"note", "%(pct)s of %(KP)s\n%%%%"}, {"kp", "2.5"}}}};
    write_ini_file(SOFTWARE, "p", raw);
    // Compared as bytes to show that the writer neither expands references nor doubles percent
    // signs. The second line of note gets a tab.
    QCOMPARE(readAll(profile("p")), QByteArray("[DEFAULT]\nkp = 2.5\n\n[pid]\npct = 100%%\ngain = %(kp)s\n"
                                               "note = %(pct)s of %(KP)s\n\t%%%%\nkp = 2.5\n\n"));
    QCOMPARE(read_ini_file(SOFTWARE, "p", IniValues::Raw), raw);
    // The same file read with expansion: "100%%" gives "100%", and note takes in that result,
    // while its four percent signs become two.
    const IniProfile read{
        {"DEFAULT", {{"kp", "2.5"}}},
        {"pid", {{"pct", "100%"}, {"gain", "2.5"}, {"note", "100% of 2.5\n%%"}, {"kp", "2.5"}}}};
    QCOMPARE(read_ini_file(SOFTWARE, "p"), read);
}

// A raw read gives what writes the profile back: the same raw values, the same values as read.
void TestIni::whatIsReadWritesBack_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("escaped percent") << QByteArray("[s]\npct = 100%%\n");
    QTest::newRow("references and DEFAULT")
        << QByteArray("[DEFAULT]\nbase = /data\n[run]\nFile = %(BASE)s/%(name)s.csv\nname = r%%1\n[other]\n");
    // b is inherited by s, where a is 2 instead of 1, so the copy of b written into s has to stay
    // a reference.
    QTest::newRow("DEFAULT key overridden") << QByteArray("[DEFAULT]\na = 1\nb = %(a)s\n[s]\na = 2\n");
    QTest::newRow("continuations, comments and blank lines")
        << QByteArray("# c\n[s]\na = one\n  two\n\n  # skipped\n\tthree\nb =\n  x\n");
    // Combines names close to a header with an indented key and a Greek capital key given as UTF-8
    // bytes, which reads back in lower case.
    QTest::newRow("unusual names") << QByteArray(
        "[a] b] tail\n[a = 1\n[] = 2\n[ sp ]\n  indented = 3\n\xce\x9f\xce\xa3 = 4\n");
}

void TestIni::whatIsReadWritesBack() {
    QFETCH(QByteArray, text);
    writeBytes(profile("in"), text);
    const IniProfile raw = read_ini_file(SOFTWARE, "in", IniValues::Raw);
    write_ini_file(SOFTWARE, "out", raw);
    QCOMPARE(read_ini_file(SOFTWARE, "out", IniValues::Raw), raw);
    // The two files are compared as read, not as bytes: comments are lost and indentation and key
    // case change on the way. Comparing the expanded values too shows that raw references still
    // resolve alike.
    QCOMPARE(read_ini_file(SOFTWARE, "out"), read_ini_file(SOFTWARE, "in"));
}

void TestIni::roundTrips() {
    QFETCH(IniProfile, written);
    QFETCH(IniProfile, read);
    write_ini_file(SOFTWARE, "p", written);
    QCOMPARE(read_ini_file(SOFTWARE, "p"), read);
}

void TestIni::refusesWhatWouldNotReadBack_data() {
    QTest::addColumn<IniProfile>("profileData");
    QTest::addColumn<QString>("message");
    QTest::newRow("key with leading whitespace")
        << IniProfile{{"s", {{" a", "1"}}}} << "cannot start with whitespace";
    QTest::newRow("key starting with #") << IniProfile{{"s", {{"#a", "1"}}}} << "cannot start with #";
    QTest::newRow("key starting with ;") << IniProfile{{"s", {{";a", "1"}}}} << "cannot start with ;";
    QTest::newRow("key reading as a section header")
        << IniProfile{{"s", {{"[a]", "1"}}}} << "cannot start with [ where its line would read as a section";
    // Neither part is a header alone, but the line "[a = ] x" has a closing bracket and would read
    // as the section "a = ". The check therefore needs key and value together.
    QTest::newRow("key and value reading as a section header")
        << IniProfile{{"s", {{"[a", "] x"}}}} << "cannot start with [ where its line would read as a section";
    QTest::newRow("key holding =") << IniProfile{{"s", {{"a=b", "1"}}}} << "cannot hold '=' or ':'";
    QTest::newRow("key holding :") << IniProfile{{"s", {{"a:b", "1"}}}} << "cannot hold '=' or ':'";
    QTest::newRow("key holding a line break")
        << IniProfile{{"s", {{"a\nb", "1"}}}} << "cannot hold a line break";
    QTest::newRow("empty key") << IniProfile{{"s", {{"", "1"}}}} << "Empty key";
    QTest::newRow("keys differing by case")
        << IniProfile{{"s", {{"Rate", "1"}, {"rate", "2"}}}} << "differ only by case";
    QTest::newRow("carriage return in a value")
        << IniProfile{{"s", {{"a", "x\ry"}}}} << "cannot hold a carriage return";
    // Indenting does not help here: a line whose first visible character is a comment mark is
    // skipped even inside a value.
    QTest::newRow("continuation starting with #")
        << IniProfile{{"s", {{"a", "x\n# y"}}}} << "continuation line";
    QTest::newRow("continuation starting with ;")
        << IniProfile{{"s", {{"a", "x\n   ; y"}}}} << "continuation line";
    // Positions count from 0, so the percent sign of '50%' is at 2.
    QTest::newRow("lone percent") << IniProfile{{"s", {{"a", "50%"}}}}
                                  << "invalid interpolation syntax in '50%' at position 2";
    QTest::newRow("percent and letter")
        << IniProfile{{"s", {{"a", "%d items"}}}} << "invalid interpolation syntax";
    // configparser would write it, but no reader could read the profile.
    QTest::newRow("reference to a missing key")
        << IniProfile{{"s", {{"a", "%(b)s"}}}} << "would not read back";
    // a fits with 40000 characters, but b would expand to 80000.
    QTest::newRow("reference building too long a value")
        << IniProfile{{"s", {{"a", QString(40000, 'x')}, {"b", "%(a)s%(a)s"}}}}
        << "longer than 65536 characters";
    QTest::newRow("indentation inside a value")
        << IniProfile{{"s", {{"a", "x\n  y"}}}} << "would read back as 'x\\ny'";
    // On reading, s would gain a = 1 from DEFAULT and no longer equal what was given.
    QTest::newRow("DEFAULT keys spread")
        << IniProfile{{"DEFAULT", {{"a", "1"}}}, {"s", {{"b", "2"}}}} << "DEFAULT";
    QTest::newRow("empty section name") << IniProfile{{"", {{"a", "1"}}}} << "Section names cannot be empty";
    QTest::newRow("section name with a line break") << IniProfile{{"a\nb", {}}} << "cannot hold a line break";
}

void TestIni::refusesWhatWouldNotReadBack() {
    QFETCH(IniProfile, profileData);
    QFETCH(QString, message);
    // An older profile is put in place first, so the checks below can tell that a refused write
    // leaves it untouched.
    writeBytes(profile_folder(SOFTWARE) + "/p.ini", "[old]\nkept = yes\n\n");
    try {
        write_ini_file(SOFTWARE, "p", profileData);
        QFAIL("no error");
    } catch (const InvalidArgumentError &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
    QCOMPARE(readAll(profile("p")), QByteArray("[old]\nkept = yes\n\n"));
    // Hidden files are listed too, so a leftover temporary file with a leading dot would show.
    QCOMPARE(QDir(profile_folder(SOFTWARE)).entryList(QDir::Files | QDir::Hidden), QStringList{"p.ini"});
}

void TestIni::profileFileLayout() {
    QVERIFY(!QFileInfo::exists(profile_folder(SOFTWARE)));  // a new user has no folder yet
    write_ini_file(SOFTWARE, "Lab 1", {{"Stage", {{"Setpoint", "25.0"}, {"notes", "a\n\nb"}}}});
    // The blank line inside notes is written as a line holding just a tab, and a blank line closes
    // the section.
    QCOMPARE(readAll(profile("Lab 1")), QByteArray("[Stage]\nsetpoint = 25.0\nnotes = a\n\t\n\tb\n\n"));
    // DEFAULT comes first, as configparser writes it.
    write_ini_file(SOFTWARE, "d", {{"A", {{"x", "2"}}}, {"DEFAULT", {{"x", "1"}}}});
    QCOMPARE(readAll(profile("d")), QByteArray("[DEFAULT]\nx = 1\n\n[A]\nx = 2\n\n"));
    // Otherwise sections and keys come in the order given, so files diff cleanly.
    write_ini_file(SOFTWARE, "o", {{"zeta", {{"b", "1"}, {"A", "2"}}}, {"alpha", {{"c", "3"}}}});
    // Lower-casing A does not move it: it stays behind b.
    QCOMPARE(readAll(profile("o")), QByteArray("[zeta]\nb = 1\na = 2\n\n[alpha]\nc = 3\n\n"));
}

void TestIni::replacingKeepsFolderTidy() {
    write_ini_file(SOFTWARE, "p", {{"s", {{"a", "1"}}}});
    write_ini_file(SOFTWARE, "p", {{"s", {{"a", "2"}}}});
    QCOMPARE(read_ini_file(SOFTWARE, "p"), (IniProfile{{"s", {{"a", "2"}}}}));
    // The second write must replace the first file and leave no temporary or backup file beside
    // it.
    QCOMPARE(QDir(profile_folder(SOFTWARE)).entryList(QDir::Files | QDir::Hidden), QStringList{"p.ini"});
}

void TestIni::readMissingProfile() {
    try {
        read_ini_file(SOFTWARE, "nothing");
        QFAIL("no error");
    } catch (const FileNotFoundError &error) {
        QCOMPARE(error.message(), QStringLiteral("Profile nothing does not exist."));
    }
}

void TestIni::namesCannotLeaveTheFolder_data() {
    QTest::addColumn<QString>("software");
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << SOFTWARE << "..";
    QTest::newRow("dot") << SOFTWARE << ".";
    // From Halvex/Quorvane two steps up lead to the temporary folder itself, where the check at
    // the end of the test would see the file.
    QTest::newRow("slash") << SOFTWARE << "../../escape";
    QTest::newRow("backslash") << SOFTWARE << "a\\b";
    QTest::newRow("empty") << SOFTWARE << "";
    QTest::newRow("software parent") << ".."
                                     << "p";
    QTest::newRow("software with slash") << "a/b"
                                         << "p";
}

void TestIni::namesCannotLeaveTheFolder() {
    QFETCH(QString, software);
    QFETCH(QString, name);
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, write_ini_file(software, name, {{"s", {{"a", "1"}}}}));
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, read_ini_file(software, name));
    // Even the Halvex folder must be absent, so a bad name has to be refused before any folder is
    // created.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestIni::undecodableProfile() {
    // The bytes FF and FE cannot occur in UTF-8, so decoding fails before any INI rule applies.
    writeBytes(profile("bad"), "[s]\na = \xff\xfe\n");
    QVERIFY_THROWS_EXCEPTION(UnicodeDecodeError, read_ini_file(SOFTWARE, "bad"));
    // A byte-order mark stays a character, so the first line is no section header.
    writeBytes(profile("bom"), "\xEF\xBB\xBF[s]\na = 1\n");
    try {
        read_ini_file(SOFTWARE, "bom");
        QFAIL("no error");
    } catch (const ValueError &error) {
        QVERIFY2(error.message().startsWith("File contains no section headers."),
                 qPrintable(error.message()));
    }
}

void TestIni::listsIniFiles() {
    QCOMPARE(get_ini_file_list(SOFTWARE), QStringList());  // no folder yet
    // Only a.ini and c.ini count: the extension is matched by case and must come last, and ".ini"
    // has no name in front of it.
    for (const char *name : {"a.ini", "b.txt", "c.ini", "d.INI", ".ini", "e.ini.bak"})
        writeBytes(profile_folder(SOFTWARE) + QLatin1Char('/') + QLatin1String(name), "[s]\n");
    QStringList names = get_ini_file_list(SOFTWARE);
    // Sorted so that the comparison does not depend on the order of the listing.
    names.sort();
    QCOMPARE(names, (QStringList{"a", "c"}));
}

void TestIni::folderWithoutLocalAppData() {
    qunsetenv("LOCALAPPDATA");
    // Test mode moves the standard locations away from the user's real data. It must be on both
    // for the expected path and for the profile_folder call.
    QStandardPaths::setTestModeEnabled(true);
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/Halvex/") + SOFTWARE;
    const QString folder = profile_folder(SOFTWARE);
    // Switched off before the comparison, because a failing QCOMPARE returns at once and would
    // leave test mode on for later tests.
    QStandardPaths::setTestModeEnabled(false);
    QCOMPARE(folder, expected);
}

void TestIni::deprecatedAliasesWarnAndForward() {
    // Silences compiler warnings about the old names for this block; the run-time warnings are
    // still checked. ignoreMessage must come before the call, and the test fails if the announced
    // message never arrives.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QTest::ignoreMessage(QtWarningMsg, "writeConfigFile is deprecated, please use write_ini_file instead.");
    writeConfigFile(SOFTWARE, "p", {{"s", {{"a", "1"}}}});
    QTest::ignoreMessage(QtWarningMsg, "readConfigFile is deprecated, please use read_ini_file instead.");
    QCOMPARE(readConfigFile(SOFTWARE, "p"), (IniProfile{{"s", {{"a", "1"}}}}));
    QTest::ignoreMessage(QtWarningMsg, "getConfigList is deprecated, please use get_ini_file_list instead.");
    QCOMPARE(getConfigList(SOFTWARE), QStringList{"p"});
    QT_WARNING_POP
}

// Provides main() with a core application and no GUI. The moc include below is needed because the
// Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(TestIni)
#include "tst_ini.moc"
