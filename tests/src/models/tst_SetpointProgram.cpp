/*
 * Checks the rules for setpoint programs and how programs are written to and read from JSON.
 * Points are either built directly and passed to problem(), or given as JSON text to
 * programFromJson(), and both ways have to refuse with the same wording, down to the point's
 * number. The later tests go round through the writer and the reader, compare with the plain
 * reader that knows only times and temperatures, and work out the times at which a program with
 * rates and cycles is really played. In code a cycle's end is an index from 0, while the messages
 * and the JSON count points from 1.
 */
#include "models/SetpointProgram.h"
#include "models/SetpointProgramFile.h"

#include "Foundation/ErrorKinds.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Point = SetpointProgram::Point;

// Makes a point that opens a cycle. The cycle runs from this point to the one at index `end`,
// counted from 0, so an end of 2 is written to a file as "until": 3.
Point cycle(double time, double temperature, int end, int count) {
    Point point{time, temperature};
    point.cycle_end = end;
    point.cycle_count = count;
    return point;
}

}  // namespace

// Lets a list of points be a column of a test table; addColumn and QFETCH need the type to be
// known to Qt's metatype system.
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
    void everyMemberRoundTrips();
    void rateDisagreementIsNoted_data();
    void rateDisagreementIsNoted();
    void playedTimesFollowTheRate();
};

// Each row is a program and the exact text expected from problem(), where an empty text means that
// the program is valid. In the braces, the two flags after time and temperature are ramp and hold.
void TestSetpointProgram::problems_data() {
    QTest::addColumn<std::vector<Point>>("points");
    QTest::addColumn<QString>("problem");

    // Plain steps may stand in any order. The same order is refused further down as soon as one
    // point has a ramp, because a ramp depends on which point comes next.
    QTest::newRow("plain, any order") << std::vector<Point>{{60.0, 30.0}, {0.0, 25.0}} << QString();
    QTest::newRow("ramp and hold") << std::vector<Point>{{0.0, 25.0, true, true}, {60.0, 35.0}} << QString();
    // The ramp starts at 60 s and its target is also at 60 s, which leaves it no time to run.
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
    // The cycle is opened by the point at index 1 and ends at index 0, before it.
    QTest::newRow("cycle range out of order")
        << std::vector<Point>{{0.0, 25.0}, cycle(10.0, 30.0, 0, 2), {20.0, 25.0}}
        << QStringLiteral("Point 2: \"repeat\" must end at a later point.");
    QTest::newRow("cycle ends on itself") << std::vector<Point>{cycle(0.0, 25.0, 0, 2), {20.0, 25.0}}
                                          << QStringLiteral("Point 1: \"repeat\" must end at a later point.");
    // There are two points, and the end at index 5 is reported as point 6, as the user counts.
    QTest::newRow("cycle ends past the end")
        << std::vector<Point>{cycle(0.0, 25.0, 5, 2), {20.0, 25.0}}
        << QStringLiteral("Point 1: \"repeat\" ends at point 6, which does not exist.");
    QTest::newRow("cycle count 0") << std::vector<Point>{cycle(0.0, 25.0, 1, 0), {20.0, 25.0}}
                                   << QStringLiteral("Point 1: \"repeat\" count must be from 1 to 10000.");
    QTest::newRow("cycle count 10001")
        << std::vector<Point>{cycle(0.0, 25.0, 1, 10001), {20.0, 25.0}}
        << QStringLiteral("Point 1: \"repeat\" count must be from 1 to 10000.");
    // The highest count allowed. At 20 s a pass it lasts 200,000 s, so the limit of a year does
    // not come into play.
    QTest::newRow("cycle count 10000")
        << std::vector<Point>{cycle(0.0, 25.0, 1, 10000), {20.0, 25.0}} << QString();
    // The first cycle covers the indexes 0 to 2 and the second 1 to 3, so each has a part outside
    // the other.
    QTest::newRow("overlapping cycles")
        << std::vector<Point>{cycle(0.0, 25.0, 2, 2), cycle(10.0, 30.0, 3, 2), {20.0, 25.0}, {30.0, 25.0}}
        << QStringLiteral("Point 2: \"repeat\" overlaps the cycle of point 1.");
    // The point at index 1 ends the first cycle and opens the second. Sharing that one point is
    // not an overlap.
    QTest::newRow("cycles one after the other")
        << std::vector<Point>{cycle(0.0, 25.0, 1, 2), cycle(10.0, 30.0, 2, 2), {20.0, 25.0}} << QString();
    // Both points are at 10 s, so a pass would take 0 s however often it is repeated.
    QTest::newRow("cycle of no length")
        << std::vector<Point>{cycle(10.0, 25.0, 1, 2), {10.0, 25.0}}
        << QStringLiteral("Point 1: \"repeat\" makes a cycle that takes no time.");
    // 10,000 cycles of an hour are 417 days.
    QTest::newRow("longer than a year")
        << std::vector<Point>{cycle(0.0, 25.0, 1, 10000), {3600.0, 25.0}}
        << QStringLiteral("The program with its cycles would last longer than a year.");
    // Not-a-number compares false with both limits, so a check that only looks for values below or
    // above them would let it through.
    QTest::newRow("not finite") << std::vector<Point>{{0.0, qQNaN(), true}, {10.0, 25.0}}
                                << QStringLiteral(
                                       "Point 1: \"temperature\" must be a number from -20 to 110 °C.");
    // The limits hold for plain steps as for the rest, in whatever order.
    QTest::newRow("two days") << std::vector<Point>{{172800.0, 30.0}, {0.0, 25.0}} << QString();
    // The longest time is itself allowed; the next row is half a second past it.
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
    // A valid ramp at 2 °C/min, which the rows below use as it is or copy with one value changed,
    // so that each fails for that one reason.
    Point rated{0.0, 25.0, true};
    rated.rate = 2.0;
    QTest::newRow("rate") << std::vector<Point>{rated, {60.0, 35.0}} << QString();
    // From 25 to 25 °C there is no distance to cover, so a rate says nothing about how long the
    // ramp takes.
    QTest::newRow("rate on a flat ramp")
        << std::vector<Point>{rated, {60.0, 25.0}}
        << QStringLiteral("Point 1: \"rate\" needs the next point at another temperature.");
    Point stepRate{0.0, 25.0};
    stepRate.rate = 2.0;
    QTest::newRow("rate on a step") << std::vector<Point>{stepRate, {60.0, 35.0}}
                                    << QStringLiteral("Point 1: \"rate\" needs \"ramp\".");
    Point zeroRate = rated;
    zeroRate.rate = 0.0;
    QTest::newRow("rate 0") << std::vector<Point>{zeroRate, {60.0, 35.0}}
                            << QStringLiteral(
                                   "Point 1: \"rate\" must be a number of °C/min above 0 and at most 1000.");
    // 10 °C at this rate take 10 million minutes, far more than a year, although the next point is
    // written at 60 s. The length is therefore judged by the rate and not by the written times.
    Point slowRate = rated;
    slowRate.rate = 1e-6;
    QTest::newRow("rate that takes longer than a year")
        << std::vector<Point>{slowRate, {60.0, 35.0}}
        << QStringLiteral("The program with its cycles would last longer than a year.");
    Point stepHoldback{0.0, 25.0};
    stepHoldback.holdback = 0.5;
    QTest::newRow("holdback on a step") << std::vector<Point>{stepHoldback, {60.0, 35.0}}
                                        << QStringLiteral("Point 1: \"holdback\" needs \"ramp\".");
    // A band belongs to a hold that waits for the temperature. The message also rules out a stable
    // hold, which has its own "within".
    Point bandNoHold{0.0, 25.0};
    bandNoHold.band = 0.2;
    QTest::newRow("band without hold")
        << std::vector<Point>{bandNoHold, {60.0, 35.0}}
        << QStringLiteral("Point 1: \"band\" needs a \"hold\" that is not \"stable\".");
    Point timeoutNoHold{0.0, 25.0};
    timeoutNoHold.timeout = 60.0;
    QTest::newRow("timeout without hold") << std::vector<Point>{timeoutNoHold, {60.0, 35.0}}
                                          << QStringLiteral("Point 1: \"timeout\" needs \"hold\".");
    // The values are within, drift and for, in that order, so it is the drift that is negative
    // here. The point has its hold, which leaves the drift as the only fault.
    Point badStable{0.0, 25.0, false, true};
    badStable.stable = SetpointProgram::Stable{0.2, -1.0, 60.0};
    QTest::newRow("stable drift negative")
        << std::vector<Point>{badStable, {60.0, 35.0}}
        << QStringLiteral("Point 1: \"stable\" \"drift\" must be a number of °C/min above 0.");
    // The point's own flags are checked as they stand here. The JSON reader differs: it sets the
    // hold by itself when a file gives "stable" alone.
    Point stableNoHold{0.0, 25.0};
    stableNoHold.stable = SetpointProgram::Stable{};
    QTest::newRow("stable without hold") << std::vector<Point>{stableNoHold, {60.0, 35.0}}
                                         << QStringLiteral("Point 1: \"stable\" needs \"hold\".");
    // The increment starts with the second pass: 101 °C in cycle 1, 106 in cycle 2 and 111 in
    // cycle 3, which is the first one past 110. The written temperature alone would be valid.
    Point staircase = cycle(0.0, 101.0, 1, 3);
    staircase.cycle_add = 5.0;
    QTest::newRow("increment past the limit")
        << std::vector<Point>{staircase, {60.0, 35.0}}
        << QStringLiteral(
               "Point 1: \"repeat\" \"add\" takes point 1 to 111 °C in cycle 3, outside -20 to 110 °C.");
    QTest::newRow("too cold") << std::vector<Point>{{0.0, -20.5}}
                              << QStringLiteral(
                                     "Point 1: \"temperature\" must be a number from -20 to 110 °C.");
}

// The whole text is compared, so a change to the wording of a message has to be made in the table
// too.
void TestSetpointProgram::problems() {
    QFETCH(std::vector<Point>, points);
    QFETCH(QString, problem);
    SetpointProgram program;
    program.points = points;
    QCOMPARE(program.problem(), problem);
}

// Members at their default are left out, so only the points that use a ramp, a hold or a cycle
// show more than time and temperature. The text is compared byte for byte, including the order of
// members and the ".0" of whole numbers.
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

    // A hold on the last point makes the program invalid, and the writer must refuse it instead of
    // producing a file that the reader would reject.
    program.points[2].hold = true;
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, SetpointProgramFile::programToJson(program));
}

void TestSetpointProgram::readsWhatItWrote() {
    SetpointProgram program;
    // The cycle opens at index 1 and ends on the last point, with a hold inside it, so the index
    // has to be turned into a point number and back for the programs to be equal.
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
    // The unknown "note" is skipped and the temperature given as text is read as 25.5. Of the two
    // points at 60 s, 30 °C stays ahead of 20 °C as in the file, which takes a stable sort.
    QCOMPARE(program.setpoints(),
             (std::vector<std::pair<double, double>>{{0.0, 25.5}, {30.0, 22.0}, {60.0, 30.0}, {60.0, 20.0}}));
    QVERIFY(program.isPlain());

    // A new file read by the plain reader plays as steps at the same times.
    SetpointProgram ramped;
    // The plain reader skips "ramp" and "hold", so what remains has to match the program's own
    // setpoints.
    ramped.points = {{0.0, 25.0, true, true}, {60.0, 35.0}};
    QCOMPARE(SetpointProgramFile::fromJson(SetpointProgramFile::programToJson(ramped)), ramped.setpoints());
}

// Each row has one fault, and the message has to name the point and the member. Where the type is
// wrong, the message also ends with the JSON type that was found.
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
    // The count does not fit in 32 bits. It has to be refused for its range and not wrap round to
    // some number that might be allowed.
    QTest::newRow("count huge")
        << QByteArray(
               R"([{"time":0,"temperature":25,"repeat":{"until":2,"count":99999999999}},{"time":9,"temperature":25}])")
        << QStringLiteral("Point 1: \"repeat\" count must be from 1 to 10000.");
    // Points are counted from 1 in a file, so 0 would become index -1. It gets the same message as
    // a cycle that ends too early.
    QTest::newRow("until 0")
        << QByteArray(
               R"([{"time":0,"temperature":25,"repeat":{"until":0,"count":2}},{"time":9,"temperature":25}])")
        << QStringLiteral("Point 1: \"repeat\" must end at a later point.");
    // The JSON itself is well formed here. The text is the one problem() gives, so the reader
    // applies the program's rules to what it has read.
    QTest::newRow("hold on the last point")
        << QByteArray(R"([{"time":0,"temperature":25},{"time":9,"temperature":25,"hold":true}])")
        << QStringLiteral("Point 2: \"hold\" cannot be on the last point.");
    QTest::newRow("rate not a number")
        << QByteArray(R"([{"time":0,"temperature":25,"rate":"fast"},{"time":9,"temperature":30}])")
        << QStringLiteral("Point 1: \"rate\" is not a number (string): \"fast\"");
    // A rate alone would make the point a ramp, but "ramp": false is written out, and the reader
    // must not overrule it.
    QTest::newRow("rate on a step said so")
        << QByteArray(R"([{"time":0,"temperature":25,"ramp":false,"rate":2},{"time":9,"temperature":30}])")
        << QStringLiteral("Point 1: \"rate\" needs \"ramp\".");
    QTest::newRow("holdback a number")
        << QByteArray(R"([{"time":0,"temperature":25,"ramp":true,"holdback":1},{"time":9,"temperature":30}])")
        << QStringLiteral("Point 1: \"holdback\" must be an object with \"band\", not number.");
    QTest::newRow("stable without for")
        << QByteArray(
               R"([{"time":0,"temperature":25,"stable":{"within":1,"drift":1}},{"time":9,"temperature":30}])")
        << QStringLiteral("Point 1: \"stable\" has no \"for\".");
    // The hold is there so that the timeout itself is allowed and the word after "then" is the
    // only fault.
    QTest::newRow("timeout then neither")
        << QByteArray(
               R"([{"time":0,"temperature":25,"hold":true,"timeout":{"after":9,"then":"wait"}},{"time":9,"temperature":30}])")
        << QStringLiteral("Point 1: \"timeout\" \"then\" must be \"continue\" or \"abort\".");
    // What happens at the end belongs to the whole program, but it is stored in a point, so it is
    // accepted on the last one only.
    QTest::newRow("end not on the last point")
        << QByteArray(R"([{"time":0,"temperature":25,"end":"off"},{"time":9,"temperature":30}])")
        << QStringLiteral("Point 1: \"end\" belongs on the last point.");
    QTest::newRow("end unknown")
        << QByteArray(R"([{"time":0,"temperature":25},{"time":9,"temperature":30,"end":"cool"}])")
        << QStringLiteral("Point 2: \"end\" must be \"keep\", \"off\" or {\"setpoint\": °C}.");
    // The setpoint for the end has the same limits as the temperature of a point.
    QTest::newRow("end setpoint too hot")
        << QByteArray(R"([{"time":0,"temperature":25},{"time":9,"temperature":30,"end":{"setpoint":150}}])")
        << QStringLiteral("Point 2: \"end\" \"setpoint\" must be a number from -20 to 110 °C.");
    QTest::newRow("add not an object")
        << QByteArray(
               R"([{"time":0,"temperature":25,"repeat":{"until":2,"count":2,"add":3}},{"time":9,"temperature":30}])")
        << QStringLiteral("Point 1: \"repeat\" \"add\" must be an object with \"temperature\", not number.");
    QTest::newRow("ramp to the same time")
        << QByteArray(R"([{"time":5,"temperature":25,"ramp":true},{"time":5,"temperature":30}])")
        << QStringLiteral("Point 1: \"ramp\" needs the next point at a later time.");
}

// Reaching the line after the call means that the text was wrongly accepted. Only ValueError is
// caught, so an exception of another type fails the test too.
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
    // JSON has one number type, and some writers put 2.0 for 2. Such a value is whole and must
    // pass, unlike the 2.5 refused above; "until" 2 then becomes index 1.
    const SetpointProgram program = SetpointProgramFile::programFromJson(
        R"([{"time":0,"temperature":25,"repeat":{"until":2.0,"count":2.0}},{"time":9,"temperature":30}])");
    QCOMPARE(program.points[0].cycle_end, 1);
    QCOMPARE(program.points[0].cycle_count, 2);
}

// Every member there is, as the writer puts it: read and written again, byte for byte.
void TestSetpointProgram::everyMemberRoundTrips() {
    const QByteArray text =
        "[\n"
        "  {\n"
        "    \"time\": 0.0,\n"
        "    \"temperature\": 25.0,\n"
        "    \"ramp\": true,\n"
        "    \"rate\": 2.0,\n"
        "    \"holdback\": {\"band\": 0.5},\n"
        "    \"repeat\": {\"until\": 4, \"count\": 3, \"add\": {\"temperature\": 2.5}}\n"
        "  },\n"
        "  {\n"
        "    \"time\": 300.0,\n"
        "    \"temperature\": 35.0,\n"
        "    \"hold\": true,\n"
        "    \"band\": 0.25,\n"
        "    \"timeout\": {\"after\": 1800.0, \"then\": \"abort\"}\n"
        "  },\n"
        "  {\n"
        "    \"time\": 900.0,\n"
        "    \"temperature\": 35.0,\n"
        "    \"hold\": true,\n"
        "    \"stable\": {\"within\": 0.1, \"drift\": 0.05, \"for\": 300.0},\n"
        "    \"timeout\": {\"after\": 3600.0, \"then\": \"continue\"}\n"
        "  },\n"
        "  {\n"
        "    \"time\": 1200.0,\n"
        "    \"temperature\": 25.0,\n"
        "    \"end\": {\"setpoint\": 22.0}\n"
        "  }\n"
        "]";
    // Collects what the reader remarks on without refusing the program. It must stay empty here:
    // 25 to 35 °C at 2 °C/min take 300 s, which is just where the second point stands.
    QStringList notes;
    const SetpointProgram program = SetpointProgramFile::programFromJson(text, &notes);
    QVERIFY2(notes.isEmpty(), qPrintable(notes.join(QLatin1Char('\n'))));
    const Point &first = program.points[0];
    QCOMPARE(first.rate, std::optional<double>(2.0));
    QCOMPARE(first.holdback, std::optional<double>(0.5));
    QCOMPARE(first.cycle_add, 2.5);
    QCOMPARE(program.points[1].band, std::optional<double>(0.25));
    // "abort" sets the flag and "continue" leaves it clear, as the third point shows below.
    QVERIFY(program.points[1].timeout_aborts);
    QCOMPARE(program.points[2].stable, std::optional(SetpointProgram::Stable{0.1, 0.05, 300.0}));
    QCOMPARE(program.points[2].timeout, std::optional<double>(3600.0));
    QVERIFY(!program.points[2].timeout_aborts);
    QCOMPARE(program.end, SetpointProgram::End::GoToSetpoint);
    QCOMPARE(program.end_setpoint, 22.0);
    // This holds only because the text has the writer's member order, indentation and number
    // format. When the writer's layout changes, the text above has to follow.
    QCOMPARE(SetpointProgramFile::programToJson(program), text);

    SetpointProgram off = program;
    off.end = SetpointProgram::End::SwitchOff;
    // The text for this end has no place for a setpoint, so the copy gets the default one back;
    // otherwise it would hold a value that reading cannot return.
    off.end_setpoint = SetpointProgram().end_setpoint;  // not written without its end
    const QByteArray offText = SetpointProgramFile::programToJson(off);
    QVERIFY(offText.endsWith("\"temperature\": 25.0,\n    \"end\": \"off\"\n  }\n]"));
    QCOMPARE(SetpointProgramFile::programFromJson(offText), off);

    // An older reader plays the same points as steps at the times written.
    QCOMPARE(SetpointProgramFile::fromJson(text),
             (SetpointProgramFile::Program{{0.0, 25.0}, {300.0, 35.0}, {900.0, 35.0}, {1200.0, 25.0}}));
    // A rate alone makes a ramp and a stable hold alone a hold, as the writer marks them for such
    // readers.
    const SetpointProgram shortForm = SetpointProgramFile::programFromJson(
        R"([{"time":0,"temperature":25,"rate":"2"},{"time":300,"temperature":35,)"
        R"("stable":{"within":0.1,"drift":0.05,"for":300}},{"time":900,"temperature":25}])");
    // The file gives neither "ramp" nor "hold", so both flags are set by the reader from "rate"
    // and "stable". The rate is also given as text, "2", and read as a number.
    QVERIFY(shortForm.points[0].ramp && shortForm.points[1].hold);
    QCOMPARE(shortForm.points[0].rate, std::optional<double>(2.0));
}

// A difference of exactly one second is let pass and one of 1.5 s is noted. The last two rows lie
// on either side of the rate's time, so a difference counts in both directions.
void TestSetpointProgram::rateDisagreementIsNoted_data() {
    QTest::addColumn<double>("nextTime");
    QTest::addColumn<QString>("note");
    // 25 to 35 °C at 2 °C/min: 300 s.
    QTest::newRow("agrees") << 300.0 << QString();
    QTest::newRow("within a second") << 301.0 << QString();
    QTest::newRow("a second and a half off")
        << 301.5
        << QStringLiteral(
               "Point 1: \"rate\" 2 °C/min reaches point 2 after 300.0 s, not after the 301.5 s its "
               "\"time\" gives; the rate is played.");
    QTest::newRow("far off") << 60.0
                             << QStringLiteral(
                                    "Point 1: \"rate\" 2 °C/min reaches point 2 after 300.0 s, not "
                                    "after the 60.0 s its \"time\" gives; the rate is played.");
}

// A disagreement is a note and not an error: the program still loads, and the caller is told which
// of the two values is played.
void TestSetpointProgram::rateDisagreementIsNoted() {
    QFETCH(double, nextTime);
    QFETCH(QString, note);
    const QByteArray text = QStringLiteral(R"([{"time":0,"temperature":25,"ramp":true,"rate":2},)"
                                           R"({"time":%1,"temperature":35}])")
                                .arg(nextTime)
                                .toUtf8();
    QStringList notes;
    const SetpointProgram program = SetpointProgramFile::programFromJson(text, &notes);
    // Compared as a whole list, so a second, unexpected note would fail the test as well.
    QCOMPARE(notes, note.isEmpty() ? QStringList() : QStringList{note});
    // The file keeps the time as written either way.
    QCOMPARE(program.points[1].time, nextTime);
}

// The written time of a point after a rate ramp gives only its distance from the point before it.
// asPlayed() keeps those distances and replaces the length of the ramp by what the rate needs.
void TestSetpointProgram::playedTimesFollowTheRate() {
    // A rate ramp inside a cycle lengthens every pass and moves everything after it.
    Point opener = cycle(0.0, 25.0, 2, 2);
    opener.ramp = true;
    opener.rate = 1.0;  // 10 °C: 600 s, not the 100 written
    SetpointProgram program;
    program.points = {opener, {100.0, 35.0}, {200.0, 25.0}, {260.0, 20.0}};
    const SetpointProgram played = program.asPlayed();
    // The ramp takes 600 s, the next step keeps its 100 s (200 - 100) and the last its 60 s (260 -
    // 200), which gives 600, 700 and 760.
    QCOMPARE(played.points[1].time, 600.0);
    QCOMPARE(played.points[2].time, 700.0);
    QCOMPARE(played.points[3].time, 760.0);
    // Two passes of 700 s, then the last point 60 s after.
    QCOMPARE(program.duration(), 1460.0);
    // Both duration() and plan() are called on the program as written, not on the played copy, and
    // still have to follow the rate.
    const std::vector<SetpointProgram::Planned> plan = program.plan(10);
    // Two passes of three points and the last point would make 7. The end of the first pass and
    // the start of the second fall on the same moment, 700 s, and have one entry between them, so
    // there are 6.
    QCOMPARE(plan.size(), std::size_t(6));
    QCOMPARE(plan[2].time, 700.0);
    QCOMPARE(plan[4].time, 1400.0);
    QCOMPARE(plan[5].time, 1460.0);
}

// A core application is enough here, as nothing is drawn and no test waits for a signal.
QTEST_GUILESS_MAIN(TestSetpointProgram)
#include "tst_SetpointProgram.moc"
