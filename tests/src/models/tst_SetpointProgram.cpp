#include "models/SetpointProgram.h"
#include "models/SetpointProgramFile.h"

#include "Foundation/ErrorKinds.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

using Point = SetpointProgram::Point;

Point cycle(double time, double temperature, int end, int count) {
    Point point{time, temperature};
    point.cycle_end = end;
    point.cycle_count = count;
    return point;
}

}  // namespace

Q_DECLARE_METATYPE(std::vector<Point>)

class TestSetpointProgram : public QObject {
    Q_OBJECT

  private slots:
    void problems_data();
    void problems();
    void writesOnlyWhatIsNotAStep();
    void readsWhatItWrote();
    void oldFilesAndOldReaders();
    void refusedMembers_data();
    void refusedMembers();
    void wholeNumbersMayHaveAFraction();
};

void TestSetpointProgram::problems_data() {
    QTest::addColumn<std::vector<Point>>("points");
    QTest::addColumn<QString>("problem");

    QTest::newRow("plain, any order") << std::vector<Point>{{60.0, 30.0}, {0.0, 25.0}} << QString();
    QTest::newRow("ramp and hold") << std::vector<Point>{{0.0, 25.0, true, true}, {60.0, 35.0}} << QString();
    QTest::newRow("ramp to the same time")
        << std::vector<Point>{{0.0, 25.0}, {60.0, 30.0, true}, {60.0, 35.0}}
        << QStringLiteral("Point 2: \"ramp\" needs the next point at a later time.");
    QTest::newRow("ramp on the last point")
        << std::vector<Point>{{0.0, 25.0}, {60.0, 30.0, true}}
        << QStringLiteral("Point 2: \"ramp\" needs a later point to ramp to.");
    QTest::newRow("hold on the last point")
        << std::vector<Point>{{0.0, 25.0}, {60.0, 30.0, false, true}}
        << QStringLiteral("Point 2: \"hold\" cannot be on the last point.");
    QTest::newRow("out of time order with a ramp")
        << std::vector<Point>{{60.0, 25.0, true}, {0.0, 30.0}}
        << QStringLiteral("Point 2: \"time\" is earlier than the point before it.");
    QTest::newRow("cycle range out of order")
        << std::vector<Point>{{0.0, 25.0}, cycle(10.0, 30.0, 0, 2), {20.0, 25.0}}
        << QStringLiteral("Point 2: \"repeat\" must end at a later point.");
    QTest::newRow("cycle ends on itself") << std::vector<Point>{cycle(0.0, 25.0, 0, 2), {20.0, 25.0}}
                                          << QStringLiteral("Point 1: \"repeat\" must end at a later point.");
    QTest::newRow("cycle ends past the end")
        << std::vector<Point>{cycle(0.0, 25.0, 5, 2), {20.0, 25.0}}
        << QStringLiteral("Point 1: \"repeat\" ends at point 6, which does not exist.");
    QTest::newRow("cycle count 0") << std::vector<Point>{cycle(0.0, 25.0, 1, 0), {20.0, 25.0}}
                                   << QStringLiteral("Point 1: \"repeat\" count must be from 1 to 10000.");
    QTest::newRow("cycle count 10001")
        << std::vector<Point>{cycle(0.0, 25.0, 1, 10001), {20.0, 25.0}}
        << QStringLiteral("Point 1: \"repeat\" count must be from 1 to 10000.");
    QTest::newRow("cycle count 10000")
        << std::vector<Point>{cycle(0.0, 25.0, 1, 10000), {20.0, 25.0}} << QString();
    QTest::newRow("overlapping cycles")
        << std::vector<Point>{cycle(0.0, 25.0, 2, 2), cycle(10.0, 30.0, 3, 2), {20.0, 25.0}, {30.0, 25.0}}
        << QStringLiteral("Point 2: \"repeat\" overlaps the cycle of point 1.");
    QTest::newRow("cycles one after the other")
        << std::vector<Point>{cycle(0.0, 25.0, 1, 2), cycle(10.0, 30.0, 2, 2), {20.0, 25.0}} << QString();
    QTest::newRow("cycle of no length")
        << std::vector<Point>{cycle(10.0, 25.0, 1, 2), {10.0, 25.0}}
        << QStringLiteral("Point 1: \"repeat\" makes a cycle that takes no time.");
    // 10,000 cycles of an hour are 417 days.
    QTest::newRow("longer than a year")
        << std::vector<Point>{cycle(0.0, 25.0, 1, 10000), {3600.0, 25.0}}
        << QStringLiteral("The program with its cycles would last longer than a year.");
    QTest::newRow("not finite") << std::vector<Point>{{0.0, qQNaN(), true}, {10.0, 25.0}}
                                << QStringLiteral(
                                       "Point 1: \"temperature\" must be a number from -20 to 110 °C.");
    // The limits hold for plain steps as for the rest, in whatever order.
    QTest::newRow("two days") << std::vector<Point>{{172800.0, 30.0}, {0.0, 25.0}} << QString();
    QTest::newRow("a year to the second") << std::vector<Point>{{0.0, 25.0}, {31536000.0, 30.0}} << QString();
    QTest::newRow("past a year")
        << std::vector<Point>{{0.0, 25.0}, {31536000.5, 30.0}}
        << QStringLiteral("Point 2: \"time\" must be a number of seconds from 0 to 31536000 (365 days).");
    QTest::newRow("before the start")
        << std::vector<Point>{{-1.0, 25.0}}
        << QStringLiteral("Point 1: \"time\" must be a number of seconds from 0 to 31536000 (365 days).");
    QTest::newRow("too hot") << std::vector<Point>{{0.0, 25.0}, {10.0, 110.5}}
                             << QStringLiteral(
                                    "Point 2: \"temperature\" must be a number from -20 to 110 °C.");
    QTest::newRow("too cold") << std::vector<Point>{{0.0, -20.5}}
                              << QStringLiteral(
                                     "Point 1: \"temperature\" must be a number from -20 to 110 °C.");
}

void TestSetpointProgram::problems() {
    QFETCH(std::vector<Point>, points);
    QFETCH(QString, problem);
    SetpointProgram program;
    program.points = points;
    QCOMPARE(program.problem(), problem);
}

void TestSetpointProgram::writesOnlyWhatIsNotAStep() {
    SetpointProgram program;
    program.points = {cycle(0.0, 25.0, 2, 10), {60.0, 35.0, true, true}, {120.0, 25.0}};
    const QByteArray expected =
        "[\n"
        "  {\n"
        "    \"time\": 0.0,\n"
        "    \"temperature\": 25.0,\n"
        "    \"repeat\": {\"until\": 3, \"count\": 10}\n"
        "  },\n"
        "  {\n"
        "    \"time\": 60.0,\n"
        "    \"temperature\": 35.0,\n"
        "    \"ramp\": true,\n"
        "    \"hold\": true\n"
        "  },\n"
        "  {\n"
        "    \"time\": 120.0,\n"
        "    \"temperature\": 25.0\n"
        "  }\n"
        "]";
    QCOMPARE(SetpointProgramFile::programToJson(program), expected);

    // A plain program is written byte for byte as before.
    const SetpointProgramFile::Program plain{{0.0, 25.0}, {60.0, 37.5}};
    QCOMPARE(SetpointProgramFile::programToJson(SetpointProgram::fromSetpoints(plain)),
             SetpointProgramFile::toJson(plain));

    program.points[2].hold = true;
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, SetpointProgramFile::programToJson(program));
}

void TestSetpointProgram::readsWhatItWrote() {
    SetpointProgram program;
    program.points = {{0.0, 25.0, true}, cycle(60.0, 35.0, 3, 3), {90.0, 35.0, false, true}, {300.0, 20.5}};
    QTemporaryDir dir;
    const QString path = dir.filePath("program.json");
    SetpointProgramFile::saveProgram(program, path);
    QCOMPARE(SetpointProgramFile::loadProgram(path), program);
}

void TestSetpointProgram::oldFilesAndOldReaders() {
    // An old file in any order loads as the same plain steps, in time order (points of one time
    // in the file's order), so every player plays it alike.
    const QByteArray old =
        R"([{"time": 60, "temperature": 30, "note": "x"}, {"time": 0, "temperature": "25.5"},
                               {"time": 60, "temperature": 20}, {"time": 30, "temperature": 22}])";
    const SetpointProgram program = SetpointProgramFile::programFromJson(old);
    QCOMPARE(SetpointProgramFile::fromJson(old).size(), std::size_t(4));
    QCOMPARE(program.setpoints(),
             (std::vector<std::pair<double, double>>{{0.0, 25.5}, {30.0, 22.0}, {60.0, 30.0}, {60.0, 20.0}}));
    QVERIFY(program.isPlain());

    // A new file read by the plain reader plays as steps at the same times.
    SetpointProgram ramped;
    ramped.points = {{0.0, 25.0, true, true}, {60.0, 35.0}};
    QCOMPARE(SetpointProgramFile::fromJson(SetpointProgramFile::programToJson(ramped)), ramped.setpoints());
}

void TestSetpointProgram::refusedMembers_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");

    QTest::newRow("ramp not a boolean")
        << QByteArray(R"([{"time":0,"temperature":25},{"time":9,"temperature":25,"ramp":1}])")
        << QStringLiteral("Point 2: \"ramp\" must be true or false, not number.");
    QTest::newRow("hold a string")
        << QByteArray(R"([{"time":0,"temperature":25,"hold":"yes"},{"time":9,"temperature":25}])")
        << QStringLiteral("Point 1: \"hold\" must be true or false, not string.");
    QTest::newRow("repeat a number")
        << QByteArray(R"([{"time":0,"temperature":25,"repeat":3},{"time":9,"temperature":25}])")
        << QStringLiteral("Point 1: \"repeat\" must be an object with \"until\" and \"count\", not number.");
    QTest::newRow("repeat without count")
        << QByteArray(R"([{"time":0,"temperature":25,"repeat":{"until":2}},{"time":9,"temperature":25}])")
        << QStringLiteral("Point 1: \"repeat\" has no \"count\".");
    QTest::newRow("count not whole")
        << QByteArray(
               R"([{"time":0,"temperature":25,"repeat":{"until":2,"count":2.5}},{"time":9,"temperature":25}])")
        << QStringLiteral("Point 1: \"repeat\" \"count\" must be a whole number, not number.");
    QTest::newRow("count huge")
        << QByteArray(
               R"([{"time":0,"temperature":25,"repeat":{"until":2,"count":99999999999}},{"time":9,"temperature":25}])")
        << QStringLiteral("Point 1: \"repeat\" count must be from 1 to 10000.");
    QTest::newRow("until 0")
        << QByteArray(
               R"([{"time":0,"temperature":25,"repeat":{"until":0,"count":2}},{"time":9,"temperature":25}])")
        << QStringLiteral("Point 1: \"repeat\" must end at a later point.");
    QTest::newRow("hold on the last point")
        << QByteArray(R"([{"time":0,"temperature":25},{"time":9,"temperature":25,"hold":true}])")
        << QStringLiteral("Point 2: \"hold\" cannot be on the last point.");
    QTest::newRow("ramp to the same time")
        << QByteArray(R"([{"time":5,"temperature":25,"ramp":true},{"time":5,"temperature":30}])")
        << QStringLiteral("Point 1: \"ramp\" needs the next point at a later time.");
}

void TestSetpointProgram::refusedMembers() {
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    try {
        SetpointProgramFile::programFromJson(json);
        QFAIL("The program was accepted.");
    } catch (const ValueError &error) {
        QCOMPARE(error.message(), message);
    }
}

void TestSetpointProgram::wholeNumbersMayHaveAFraction() {
    const SetpointProgram program = SetpointProgramFile::programFromJson(
        R"([{"time":0,"temperature":25,"repeat":{"until":2.0,"count":2.0}},{"time":9,"temperature":30}])");
    QCOMPARE(program.points[0].cycle_end, 1);
    QCOMPARE(program.points[0].cycle_count, 2);
}

QTEST_GUILESS_MAIN(TestSetpointProgram)
#include "tst_SetpointProgram.moc"
