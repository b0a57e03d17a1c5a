// Python's own csv, configparser and json modules read what this library writes, and agree with
// how this library reads INI text. Skipped where python3 is not installed.

#include "Foundation/ErrorKinds.h"
#include "HalvexFileFunctions/delimited_files.h"
#include "HalvexFileFunctions/file_output.h"
#include "HalvexFileFunctions/ini_format.h"
#include "HalvexFileFunctions/ini_profiles.h"
#include "HalvexFileFunctions/json_files.h"
#include "TestTools.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>

#include <charconv>
#include <optional>

// Makes IniProfile known to Qt's metatype system, which addColumn<IniProfile> and QFETCH need to
// carry whole profiles as test data in configparserWritesAsWeDo.
Q_DECLARE_METATYPE(IniProfile)

namespace {

// Exact hexadecimal form of a double, as float.fromhex reads it.
QString hexText(double value) {
    // With chars_format::hex, to_chars writes neither a "0x" prefix nor a terminating zero, so the
    // length comes from result.ptr. 25.0 becomes "1.9p+4", that is 1.5625 times 16, and
    // float.fromhex accepts it without the prefix.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::hex);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// Runs a Python snippet with the given arguments and parses what it prints as JSON, keeping the
// order of object members.
nlohmann::ordered_json runPython(const QString &script, const QStringList &arguments) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    process.setProcessEnvironment(environment);
    // No shell is involved, so quotes and line breaks in the script need no escaping. The
    // arguments start at sys.argv[1], because sys.argv[0] is "-c".
    process.start(python, QStringList{QStringLiteral("-c"), script} + arguments);
    // A program that cannot be started, a run over 60 seconds or an uncaught Python exception ends
    // here, with Python's error text in the test log. Callers then get a JSON null: some check
    // is_null() first, the others fail when they compare the text "null".
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning().noquote() << process.readAllStandardError();
        return nullptr;
    }
    // The whole output has to be one JSON document, as parse throws on anything else, so a snippet
    // may print only once per run.
    return nlohmann::ordered_json::parse(process.readAllStandardOutput().toStdString());
}

// Members are inserted in the profile's iteration order and ordered_json keeps them so. Comparing
// two dumps therefore also compares the order of sections and keys.
nlohmann::ordered_json toJson(const IniProfile &profile) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (auto section = profile.cbegin(); section != profile.cend(); ++section) {
        // Starts as an object and not as null, so a section without keys is dumped as {}, just as
        // Python prints an empty dict.
        nlohmann::ordered_json keys = nlohmann::ordered_json::object();
        for (auto option = section->cbegin(); option != section->cend(); ++option)
            keys[option.key().toStdString()] = option.value().toStdString();
        out[section.key().toStdString()] = keys;
    }
    return out;
}

// Python's reading: DEFAULT listed when it holds keys, every section with what it inherits.
const QString READ_INI = QStringLiteral(R"py(
import configparser, json, sys
parser = configparser.ConfigParser()
try:
    with open(sys.argv[1], encoding='utf-8') as f:
        parser.read_file(f)
    out = {}
    if parser.defaults():
        out['DEFAULT'] = dict(parser['DEFAULT'])
    for name in parser.sections():
        out[name] = dict(parser[name])
    print(json.dumps(out))
except Exception as error:
    print(json.dumps({'error': type(error).__name__}))
)py");

}  // namespace

class TestPythonReaders : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    // Qt Test calls this before every test function and every data row, so no row sees the files
    // of the one before.
    void init();
    void csvModuleReadsOurTables();
    void tabFilesSplitBack();
    void configparserReadsOurProfiles();
    void configparserAgreesWithOurReader_data();
    void configparserAgreesWithOurReader();
    void configparserWritesAsWeDo_data();
    void configparserWritesAsWeDo();
    void jsonModuleAgreesWithOurReader();

  private:
    QString path(const QString &name) const { return m_dir->path() + QLatin1Char('/') + name; }
    // Optional because init() builds it anew each time; replacing the value destroys the former
    // QTemporaryDir, which removes its folder.
    std::optional<QTemporaryDir> m_dir;
};

void TestPythonReaders::initTestCase() {
    // Checked before the tests because runPython starts whatever path findExecutable gives, and
    // that is empty without python3.
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        QUORVANE_SKIP_MISSING_TOOL("python3 is not installed");
}

void TestPythonReaders::init() {
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestPythonReaders::csvModuleReadsOurTables() {
    // The rows put a separator, quotes and both kinds of line break inside fields, and add an
    // empty text, an empty DataValue and numbers with and without an exponent.
    const DataTable rows{{QString("Time (s)"), QString("Temperature (°C)")},
                         {3e-06, 25.0},
                         {QString("a,b"), QString("say \"hi\"")},
                         {QString("multi\nline"), QString("cr\rhere")},
                         {QString()},
                         {DataValue(), QString("after empty")},
                         {qint64(7), 1e16}};
    save_to_file(rows, path("t.csv"));
    // newline='' hands line ends to the csv module untouched. With Python's default translation
    // the "\r" inside "cr\rhere" would arrive as "\n" and the comparison would fail.
    const nlohmann::ordered_json got = runPython(QStringLiteral(R"py(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    print(json.dumps(list(csv.reader(f))))
)py"),
                                                 {path("t.csv")});
    // Numbers are expected in Python's own spelling, such as 25.0 for a whole double but 7 for an
    // integer. The row with a single empty text comes back as two empty fields, the width of the
    // table. Parsing and dumping the expected text gives it the same spacing as the other side.
    const nlohmann::ordered_json expected =
        nlohmann::ordered_json::parse(R"py([["Time (s)", "Temperature (°C)"], ["3e-06", "25.0"],
        ["a,b", "say \"hi\""], ["multi\nline", "cr\rhere"], ["", ""], ["", "after empty"], ["7", "1e+16"]])py");
    QCOMPARE(QString::fromStdString(got.dump()), QString::fromStdString(expected.dump()));

    // A lone empty field survives as a row of its own.
    save_to_file({{QString("x")}, {QString()}, {QString("y")}}, path("one.csv"));
    const nlohmann::ordered_json single = runPython(QStringLiteral(R"py(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    print(json.dumps(list(csv.reader(f))))
)py"),
                                                    {path("one.csv")});
    // Python's csv reader yields [] for a blank line, so [""] shows that the lone field was not
    // written as a bare empty line.
    QCOMPARE(QString::fromStdString(single.dump()), QStringLiteral(R"py([["x"],[""],["y"]])py"));

    // The numbers read back as the very same doubles.
    const nlohmann::ordered_json numbers = runPython(QStringLiteral(R"py(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f))
print(json.dumps([float(v) == float.fromhex(h) for v, h in zip(rows[1], sys.argv[2:])]))
)py"),
                                                     {path("t.csv"), hexText(3e-06), hexText(25.0)});
    // rows[1] is the data row after the header, and zip pairs its fields with the hexadecimal
    // arguments. These carry the doubles without decimal rounding, so true means that the decimal
    // text in the file restores the exact value.
    QCOMPARE(QString::fromStdString(numbers.dump()), QStringLiteral("[true,true]"));
}

void TestPythonReaders::tabFilesSplitBack() {
    save_to_file({{QString("Time (s)"), QString("Temperature (°C)")}, {0.5, -20.25}, {}}, path("t.txt"));
    const nlohmann::ordered_json got = runPython(QStringLiteral(R"py(
import json, sys
with open(sys.argv[1], encoding='utf-8') as f:
    print(json.dumps([line.rstrip('\n').split('\t') for line in f]))
)py"),
                                                 {path("t.txt")});
    // Python's text mode turns "\r\n" into "\n" before rstrip, so the check holds for either line
    // end. The empty row is a blank line, and splitting an empty text at tabs gives one empty
    // field, hence [""].
    QCOMPARE(QString::fromStdString(got.dump()),
             QStringLiteral(R"py([["Time (s)","Temperature (°C)"],["0.5","-20.25"],[""]])py"));
}

void TestPythonReaders::configparserReadsOurProfiles() {
    // The profile functions below get a folder name and a profile name but no path, so the
    // variable has to be set before the first of them runs.
    qputenv("LOCALAPPDATA", QFile::encodeName(m_dir->path()));
    // The notes value holds a blank line, a line that looks like an option and one that looks like
    // a section header; all must come back as parts of the value. The url value contains both
    // delimiters, ":" and "=".
    const IniProfile profile{
        {"Stage",
         {{"Setpoint", "25.0"}, {"notes", "one\n\ntwo = 2\n[x]"}, {"unit", "°C"}, {"shared", "yes"}}},
        {" spaced ", {{"url", "http://h/?a=b"}, {"empty", ""}, {"shared", "yes"}}},
        {"DEFAULT", {{"shared", "yes"}}},
        {"other", {{"shared", "no"}}}};
    write_ini_file("Quorvane", "p", profile);
    const nlohmann::ordered_json got = runPython(READ_INI, {profile_folder("Quorvane") + "/p.ini"});
    // Differs from the profile above in two ways: DEFAULT comes first, as READ_INI prints it, and
    // Setpoint is lower-cased, since configparser folds option names. Section names keep their
    // case and spaces, and the value "no" in other wins over the default "yes".
    const IniProfile expected{
        {"DEFAULT", {{"shared", "yes"}}},
        {"Stage",
         {{"setpoint", "25.0"}, {"notes", "one\n\ntwo = 2\n[x]"}, {"unit", "°C"}, {"shared", "yes"}}},
        {" spaced ", {{"url", "http://h/?a=b"}, {"empty", ""}, {"shared", "yes"}}},
        {"other", {{"shared", "no"}}}};
    QCOMPARE(QString::fromStdString(got.dump()), QString::fromStdString(toJson(expected).dump()));
    QCOMPARE(read_ini_file("Quorvane", "p"), expected);
    qunsetenv("LOCALAPPDATA");
}

void TestPythonReaders::configparserAgreesWithOurReader_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("plain") << QByteArray("[s]\nKey = v\nother: w\n");
    // Python's text mode takes a lone "\r" as a line end too, so this text has three keys: a = 1,
    // b = 2 and c = 3.
    QTest::newRow("newlines") << QByteArray("[s]\r\na = 1\rb = 2\r\nc = 3");
    // Blank lines inside a value stay, those after its last line are dropped, and a comment line
    // adds nothing: a is "one\ntwo\n\nthree" and b is "x\ny".
    QTest::newRow("continuations") << QByteArray(
        "[s]\na = one\n  two\n\n\tthree\n\n\nb = x\n  # skipped\n  y\n");
    // A line continues a value only when it is indented deeper than the option itself. Here b
    // stands at the same depth as a and is a new option, while c is deeper, so b becomes "2\nc".
    QTest::newRow("indented options") << QByteArray("[s]\n  a = 1\n  b = 2\n    c\n");
    // Comment marks count only at the start of a line, so a keeps "1 # kept ; kept". The first
    // delimiter splits, so url is "x: y=z".
    QTest::newRow("comments and marks") << QByteArray("# c\n[s]\n; c\na = 1 # kept ; kept\nurl = x: y=z\n");
    QTest::newRow("headers") << QByteArray("[a] b] tail\nk = v\n[ sp ]\n[DEFAULT]\nd = 1\n");
    // Names in references are lower-cased like keys, so %(BASE)s finds Base: f becomes "/d/r" and
    // p becomes "5%".
    QTest::newRow("interpolation") << QByteArray(
        "[DEFAULT]\nBase = /d\n[s]\nf = %(BASE)s/%(n)s\nn = r\np = 5%%\n");
    QTest::newRow("unicode") << QByteArray(
        "[s]\n\xce\x9f\xce\x94\xce\x9f\xce\xa3 = 1\n\xc4\xb0 = 2\na =\xc2\xa0x\xe3\x80\x80\n");
    QTest::newRow("no header") << QByteArray("a = 1\n");
    // READ_INI opens the file as utf-8 and not utf-8-sig, so the mark stays in front of "[s]",
    // which is then no section header.
    QTest::newRow("bom") << QByteArray("\xef\xbb\xbf[s]\na = 1\n");
    QTest::newRow("section twice") << QByteArray("[s]\n[t]\n[s]\n");
    // Both names fold to rate, which configparser refuses as a duplicate.
    QTest::newRow("key twice") << QByteArray("[s]\nRate = 1\nrate = 2\n");
    QTest::newRow("no delimiter") << QByteArray("[s]\nbogus\n");
    QTest::newRow("empty key") << QByteArray("[s]\n= 1\n");
    QTest::newRow("bad percent") << QByteArray("[s]\na = 50%\n");
    QTest::newRow("missing reference") << QByteArray("[s]\na = %(b)s\n");
    QTest::newRow("self reference") << QByteArray("[s]\na = %(a)s\n");
    QTest::newRow("empty lines only") << QByteArray("\n\n");
    // The line with b is no deeper than a, so it does not continue the value; as an option without
    // a delimiter it is an error.
    QTest::newRow("blank after section header") << QByteArray("[s]\n\n  a = 1\n  b\n");
    // Own keys come before inherited ones. Section z lists b, a, d, c, and section a lists c = 3,
    // then d = 0, its own c hiding the default 9.
    QTest::newRow("order of sections and keys")
        << QByteArray("[z]\nb = 1\na = 2\n[DEFAULT]\nd = 0\nc = 9\n[a]\nc = 3\n");
    // Referenced values are expanded in turn and their "%%" is reduced once, so note becomes "100%
    // of 2.5".
    QTest::newRow("escaped percent and references")
        << QByteArray("[DEFAULT]\nkp = 2.5\n[s]\npct = 100%%\ngain = %(kp)s\nnote = %(pct)s of %(KP)s\n");
}

// configparser given the same sections and keys writes the same text and reads the same raw values.
void TestPythonReaders::configparserWritesAsWeDo_data() {
    QTest::addColumn<IniProfile>("profile");
    // Our sections list the DEFAULT keys they inherit, as our reader gives them.
    QTest::newRow("order given") << IniProfile{{"zeta", {{"b", "1"}, {"A", "2"}, {"y", "4"}, {"x", "5"}}},
                                               {"alpha", {{"c", "3"}, {"y", "4"}, {"x", "5"}}},
                                               {"DEFAULT", {{"y", "4"}, {"x", "5"}}}};
    QTest::newRow("percent signs") << IniProfile{
        {"DEFAULT", {{"kp", "2.5"}}},
        {"pid", {{"pct", "100%%"}, {"gain", "%(kp)s"}, {"note", "%(pct)s of %(KP)s\n%%%%"}, {"kp", "2.5"}}}};
    // The key "[a" starts like a section header but has no closing bracket, so it is still read as
    // an option.
    QTest::newRow("multi-line and empty values")
        << IniProfile{{"s", {{"notes", "one\n\ntwo = 2\n[x]"}, {"empty", ""}, {"[a", "1"}}}};
    QTest::newRow("lone percent") << IniProfile{{"s", {{"a", "50%"}}}};
    // Once "%%" is taken out, "%d" is left, which is neither an escape nor a %(name)s reference,
    // so configparser refuses the value like the lone percent above.
    QTest::newRow("percent before a letter") << IniProfile{{"s", {{"a", "%d%%"}}}};
}

void TestPythonReaders::configparserWritesAsWeDo() {
    QFETCH(IniProfile, profile);
    QFile input(path("profile.json"));
    QVERIFY(input.open(QIODevice::WriteOnly));
    input.write(QByteArray::fromStdString(toJson(profile).dump()));
    input.close();
    // The script prints either a single error member or text and raw, in this order. sys.exit()
    // without an argument gives exit code 0, so a refusal is a normal result for runPython.
    const nlohmann::ordered_json python = runPython(QStringLiteral(R"py(
import configparser, io, json, sys
with open(sys.argv[1], encoding='utf-8') as f:
    data = json.load(f)
parser = configparser.ConfigParser()
try:
    parser.read_dict(data)
except ValueError as error:
    print(json.dumps({'error': 'refused'}))
    sys.exit()
out = io.StringIO()
parser.write(out)
back = configparser.ConfigParser()
back.read_string(out.getvalue())
raw = {}
if back.defaults():
    raw['DEFAULT'] = {k: back.get('DEFAULT', k, raw=True) for k in back['DEFAULT']}
for name in back.sections():
    raw[name] = {k: back.get(name, k, raw=True) for k in back[name]}
print(json.dumps({'text': out.getvalue(), 'raw': raw}))
)py"),
                                                    {path("profile.json")});
    QVERIFY(!python.is_null());
    nlohmann::ordered_json ours;
    try {
        const QString text = ini_text(profile);
        ours["text"] = text.toStdString();
        // Raw leaves references and "%%" unexpanded, matching raw=True in the script. The members
        // are added in the script's order because the dumps are compared as text.
        ours["raw"] = toJson(parse_ini_text(text, "profile", IniValues::Raw));
    } catch (const InvalidArgumentError &) {
        // When ini_text throws, neither text nor raw has been set, so this is the only member, as
        // in the script's refusal.
        ours["error"] = "refused";
    }
    QCOMPARE(QString::fromStdString(ours.dump()), QString::fromStdString(python.dump()));
}

void TestPythonReaders::configparserAgreesWithOurReader() {
    QFETCH(QByteArray, text);
    QFile file(path("in.ini"));
    // Opened without the Text flag, so the bytes of the row, line ends included, reach the file
    // unchanged.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    const nlohmann::ordered_json python = runPython(READ_INI, {path("in.ini")});
    QVERIFY(!python.is_null());
    std::string ours;
    try {
        // ConvertInitialBom keeps a leading byte order mark as a character instead of dropping it.
        // Python's utf-8 codec does the same, and without the flag the "bom" row would be accepted
        // on this side only.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        ours = toJson(parse_ini_text(decoder.decode(text), "in.ini")).dump();
    } catch (const ValueError &) {
        ours = "error";
    }
    // Only the fact of a refusal is compared, not the exception type. A lone member named error
    // means a refusal, which is unambiguous as long as no row has error as its only section.
    const std::string theirs = python.contains("error") && python.size() == 1 ? "error" : python.dump();
    QCOMPARE(QString::fromStdString(ours), QString::fromStdString(theirs));
}

void TestPythonReaders::jsonModuleAgreesWithOurReader() {
    const QString text = QStringLiteral(
        "[\n  {\"time\": 0.0, \"temperature\": 25.0},\n  {\"time\": 60.5, \"temperature\": -20},\n"
        "  {\"note\": \"°C \\u00b0 \\\"q\\\"\", \"a\": 1, \"a\": 2}\n]\n");
    save_text_file(text, path("p.json"));
    const nlohmann::ordered_json python = runPython(QStringLiteral(R"py(
import json, sys
with open(sys.argv[1], encoding='utf-8') as f:
    print(json.dumps(json.load(f)))
)py"),
                                                    {path("p.json")});
    // Our reader keeps members sorted by name.
    QCOMPARE(QString::fromStdString(load_json_file(path("p.json")).dump()),
             QString::fromStdString(nlohmann::json::parse(python.dump()).dump()));
}

QTEST_GUILESS_MAIN(TestPythonReaders)
#include "tst_python_readers.moc"
