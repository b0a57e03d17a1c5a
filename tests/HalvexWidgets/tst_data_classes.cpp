/*
 * Checks two value types that need no window: a duration held as hours, minutes and seconds, and a
 * colour of four components. Durations can hold fields exactly as given, while fromSeconds and the
 * arithmetic produce normal fields; comparison, hashing and truth go by the total in seconds. Bad
 * numbers and components out of range must raise InvalidArgumentError. Much of the input sits in
 * data tables, whose rows are fed one by one to the test of the same name.
 */
#include "HalvexWidgets/Colour.h"
#include "HalvexWidgets/LongTime.h"

#include "Foundation/ErrorKinds.h"

#include <QHash>
#include <QSet>
#include <QtTest>

#include <cmath>
#include <limits>
#include <unordered_set>

// The slots up to refusesNumbersThatAreNotFinite deal with LongTime, the rest with Colour.
class TestDataClasses : public QObject {
    Q_OBJECT
  private slots:
    void fromSecondsNormalises_data();
    void fromSecondsNormalises();
    void textForm_data();
    void textForm();
    void arithmeticNormalises();
    void comparesAndHashesByTotal();
    void truthValue_data();
    void truthValue();
    void unitConversions();
    void refusesNumbersThatAreNotFinite_data();
    void refusesNumbersThatAreNotFinite();

    void colourInvert_data();
    void colourInvert();
    void colourForms();
    void colourRefusesComponentsOutOfRange_data();
    void colourRefusesComponentsOutOfRange();
};

// Normal form rounds the hours down, towards minus infinity, so that minutes and seconds are never
// negative, even for a negative total.
void TestDataClasses::fromSecondsNormalises_data() {
    QTest::addColumn<double>("total");
    QTest::addColumn<qint64>("hours");
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<double>("seconds");
    QTest::newRow("1 h 2 min 5.5 s") << 3725.5 << qint64(1) << qint64(2) << 5.5;
    QTest::newRow("zero") << 0.0 << qint64(0) << qint64(0) << 0.0;
    QTest::newRow("just under a minute") << 59.6 << qint64(0) << qint64(0) << 59.6;
    QTest::newRow("exact hour") << 7200.0 << qint64(2) << qint64(0) << 0.0;
    // The sign sits in the hours alone: -3600 + 59 * 60 + 30 = -30.
    QTest::newRow("-30 s") << -30.0 << qint64(-1) << qint64(59) << 30.0;
    QTest::newRow("-10 s") << -10.0 << qint64(-1) << qint64(59) << 50.0;
    QTest::newRow("-1 h exactly") << -3600.0 << qint64(-1) << qint64(0) << 0.0;
    // Hours round down from about -1.03 to -2, leaving 7200 - 3725.5 = 3474.5 seconds, which is 57
    // minutes and 54.5 seconds.
    QTest::newRow("-3725.5 s") << -3725.5 << qint64(-2) << qint64(57) << 54.5;
    // A quarter is exact in binary, so the fraction must survive next to a large total.
    QTest::newRow("a thousand days") << 86400000.25 << qint64(24000) << qint64(0) << 0.25;
}

void TestDataClasses::fromSecondsNormalises() {
    QFETCH(double, total);
    QFETCH(qint64, hours);
    QFETCH(qint64, minutes);
    QFETCH(double, seconds);
    const LongTime time = LongTime::fromSeconds(total);
    QCOMPARE(time.hours(), hours);
    QCOMPARE(time.minutes(), minutes);
    QCOMPARE(time.seconds(), seconds);
    // The range check covers each row of the table: 60 must have been carried into the next field.
    QVERIFY(time.minutes() >= 0 && time.minutes() <= 59);
    QVERIFY(time.seconds() >= 0 && time.seconds() < 60);
    // Splitting into fields must lose nothing, so adding them up again gives back the total.
    QCOMPARE(time.asSeconds(), total);
}

void TestDataClasses::textForm_data() {
    QTest::addColumn<LongTime>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("1 h 2 min 5.2 s") << LongTime(1, 2, 5.2) << "01:02:05";
    // Seconds are rounded to a whole number for display, with halves going to the even neighbour:
    // 5.5 becomes 6, while 4.5 in the next row becomes 4.
    QTest::newRow("5.5 rounds to even 6") << LongTime::fromSeconds(3725.5) << "01:02:06";
    QTest::newRow("4.5 rounds to even 4") << LongTime::fromSeconds(3724.5) << "01:02:04";
    // Rounding happens after the split into fields and is not carried, so the minutes stay 00 and
    // the seconds read 60.
    QTest::newRow("59.6 s reads 60") << LongTime::fromSeconds(59.6) << "00:00:60";
    // The fields are -1, 59 and 50. The minus sign counts towards the two-character width of the
    // hours, so no zero is added.
    QTest::newRow("-10 s keeps the sign in two characters") << LongTime::fromSeconds(-10) << "-1:59:50";
    QTest::newRow("wide hours") << LongTime(123, 4, 0) << "123:04:00";
    QTest::newRow("negative wide hours") << LongTime::fromSeconds(-36000) << "-10:00:00";
    // The constructor keeps 60 minutes as they are; only a value that went through fromSeconds or
    // arithmetic is sure to be normal.
    QTest::newRow("fields as given") << LongTime(0, 60, 0) << "00:60:00";
    // -0.4 rounds to negative zero, which must print without its sign.
    QTest::newRow("small negative seconds") << LongTime(0, 0, -0.4) << "00:00:00";
}

void TestDataClasses::textForm() {
    QFETCH(LongTime, time);
    QFETCH(QString, text);
    QCOMPARE(time.toString(), text);
}

void TestDataClasses::arithmeticNormalises() {
    // A plain number counts as seconds: 5400 + 1800 = 7200, which is two hours.
    const LongTime sum = LongTime(1, 30, 0) + 1800;
    QCOMPARE(sum.hours(), 2);
    QCOMPARE(sum.minutes(), 0);
    QCOMPARE(sum.seconds(), 0.0);

    const LongTime difference = LongTime(0, 0, 10) - 20;
    QCOMPARE(difference.hours(), -1);
    QCOMPARE(difference.minutes(), 59);
    QCOMPARE(difference.seconds(), 50.0);
    // Truth means a total above zero, so a negative duration is false although it is not zero.
    QVERIFY(!difference);
    QVERIFY(difference < 0);
    QCOMPARE(difference.asSeconds(), -10.0);

    // Fields that are not normal come out normal.
    const LongTime mixed = LongTime(0, 90, 75) + LongTime(0, 0, 0);
    // 90 minutes and 75 seconds make 5475 seconds: 3600 for the hour, 1860 for 31 minutes, and 15
    // left over.
    QCOMPARE(mixed.hours(), 1);
    QCOMPARE(mixed.minutes(), 31);
    QCOMPARE(mixed.seconds(), 15.0);
    QCOMPARE(LongTime(2, 0, 0) - LongTime(0, 30, 0), LongTime(1, 30, 0));
    // The number may also stand on the left, which a member operator of LongTime could not
    // provide.
    QCOMPARE(15.0 + LongTime(0, 0, 45), LongTime(0, 1, 0));
}

void TestDataClasses::comparesAndHashesByTotal() {
    // Equality ignores how the total is spread over the fields.
    QCOMPARE(LongTime(1, 0, 0), LongTime(0, 60, 0));
    QVERIFY(LongTime(0, 0, 0) == 0);
    QVERIFY(LongTime(0, 1, 0) != 59.9);
    QVERIFY(LongTime(0, 1, 0) > LongTime(0, 0, 59.9));
    QVERIFY(LongTime(0, 1, 0) >= 60);
    QVERIFY(LongTime(0, 1, 0) <= 60);
    QVERIFY(LongTime(0, 1, 0) < 60.5);
    QVERIFY(30 < LongTime(0, 1, 0));
    // Comparing with NaN gives false and does not throw, unlike adding or subtracting it.
    QVERIFY(!(LongTime(0, 1, 0) < std::numeric_limits<double>::quiet_NaN()));

    // Values that compare equal must hash equal, or the hashed containers below would keep both of
    // them.
    QCOMPARE(qHash(LongTime(1, 0, 0)), qHash(LongTime(0, 60, 0)));
    // The two zeros compare equal but differ in their sign bit, so hashing the raw bits would tell
    // them apart.
    QCOMPARE(qHash(LongTime(0, 0, -0.0)), qHash(LongTime(0, 0, 0.0)));
    // Four entries collapse to two, one hour and zero.
    QSet<LongTime> set{LongTime(1, 0, 0), LongTime(0, 60, 0), LongTime(0, 0, -0.0), LongTime(0, 0, 0.0)};
    QCOMPARE(set.size(), 2);
    // The standard container relies on std::hash, separate from the qHash used by QSet, so both
    // have to follow the total. The default-constructed value counts as zero here.
    std::unordered_set<LongTime> standard{LongTime(1, 0, 0), LongTime(0, 0, 3600), LongTime(0, 0, -0.0),
                                          LongTime()};
    QCOMPARE(standard.size(), size_t(2));
}

void TestDataClasses::truthValue_data() {
    QTest::addColumn<LongTime>("time");
    QTest::addColumn<bool>("truth");
    QTest::newRow("zero") << LongTime(0, 0, 0) << false;
    QTest::newRow("negative") << LongTime::fromSeconds(-0.1) << false;
    QTest::newRow("a tenth") << LongTime(0, 0, 0.1) << true;
    // The total decides, not the single fields: 3600 - 60 * 60 = 0.
    QTest::newRow("fields cancel") << LongTime(1, -60, 0) << false;
}

void TestDataClasses::truthValue() {
    QFETCH(LongTime, time);
    QFETCH(bool, truth);
    QCOMPARE(static_cast<bool>(time), truth);
}

void TestDataClasses::unitConversions() {
    const LongTime time(1, 30, 36);
    // 3600 + 1800 + 36 = 5436 seconds; divided by 60 that is 90.6, and by 3600 it is 1.51.
    QCOMPARE(time.asSeconds(), 5436.0);
    QCOMPARE(time.asMinutes(), 90.6);
    QCOMPARE(time.asHours(), 1.51);
    QCOMPARE(static_cast<double>(time), 5436.0);
}

void TestDataClasses::refusesNumbersThatAreNotFinite_data() {
    QTest::addColumn<double>("number");
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("inf") << std::numeric_limits<double>::infinity();
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
}

void TestDataClasses::refusesNumbersThatAreNotFinite() {
    QFETCH(double, number);
    // The check has to guard the factory, the plain constructor and both operators, since a number
    // can enter through each of them.
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, LongTime::fromSeconds(number));
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, LongTime(0, 0, number));
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, LongTime(1, 0, 0) + number);
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, LongTime(1, 0, 0) - number);
    // Too many hours for the hour count is refused the same way, not wrapped.
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, LongTime::fromSeconds(1e300));
    // Both huge totals are finite, so a test for finiteness alone would let them through, yet
    // their hour count is far beyond what qint64 can hold.
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, LongTime::fromSeconds(-1e300));
}

// Greys and near-greys turn fully white or black by their mean, as inverting a mid grey would give
// nearly the same grey. Other colours have each component subtracted from 255. Alpha stays as it
// is in both cases.
void TestDataClasses::colourInvert_data() {
    QTest::addColumn<QList<int>>("colour");
    QTest::addColumn<QList<int>>("inverted");
    QTest::newRow("mid grey to white") << QList<int>{120, 120, 120, 255} << QList<int>{255, 255, 255, 255};
    QTest::newRow("light grey to black") << QList<int>{200, 200, 200, 255} << QList<int>{0, 0, 0, 255};
    QTest::newRow("grey at the boundary (mean 127)")
        << QList<int>{127, 127, 127, 80} << QList<int>{255, 255, 255, 80};
    // The mean must keep its fraction: 382 / 3 is 127.33 and gives black, while whole-number
    // division would give 127 and so white.
    QTest::newRow("grey just above (mean 127.3)") << QList<int>{128, 127, 127, 80} << QList<int>{0, 0, 0, 80};
    // The components need not be equal to be treated as grey; plain inversion would give 250, 255,
    // 255.
    QTest::newRow("near black red to white") << QList<int>{5, 0, 0, 255} << QList<int>{255, 255, 255, 255};
    QTest::newRow("red to cyan") << QList<int>{255, 0, 0, 255} << QList<int>{0, 255, 255, 255};
    // The components are far apart, so each is inverted: 255 - 10 = 245, 255 - 100 = 155, 255 -
    // 200 = 55.
    QTest::newRow("keeps alpha") << QList<int>{10, 100, 200, 7} << QList<int>{245, 155, 55, 7};
}

void TestDataClasses::colourInvert() {
    QFETCH(QList<int>, colour);
    QFETCH(QList<int>, inverted);
    const Colour c(colour[0], colour[1], colour[2], colour[3]);
    const std::array<int, 4> result = c.invert();
    QCOMPARE(QList<int>(result.begin(), result.end()), inverted);
}

void TestDataClasses::colourForms() {
    // Alpha may be left out and is then 255.
    const Colour red(255, 0, 0);
    QCOMPARE(red.toString(), QStringLiteral("(RGBA: 255, 0, 0, 255)"));
    QCOMPARE(Colour(1, 2, 3, 4).toString(), QStringLiteral("(RGBA: 1, 2, 3, 4)"));
    const QMap<QString, int> dict = Colour(1, 2, 3, 4).asDict();
    QCOMPARE(dict.size(), 4);
    QCOMPARE(dict.value("red"), 1);
    QCOMPARE(dict.value("green"), 2);
    QCOMPARE(dict.value("blue"), 3);
    QCOMPARE(dict.value("alpha"), 4);
    QCOMPARE(Colour(1, 2, 3, 4).asTuple(), (std::array<int, 4>{1, 2, 3, 4}));

    // A copy is independent: changing its green must not reach the original.
    Colour copy = red;
    copy.setGreen(9);
    QCOMPARE(red.green(), 0);
    QCOMPARE(copy.asTuple(), (std::array<int, 4>{255, 9, 0, 255}));
}

// Each row breaks one component, so the name in the error can come from that one alone.
void TestDataClasses::colourRefusesComponentsOutOfRange_data() {
    QTest::addColumn<QList<int>>("components");
    QTest::addColumn<QString>("name");
    QTest::newRow("red above") << QList<int>{256, 0, 0, 255} << "red";
    QTest::newRow("green below") << QList<int>{0, -1, 0, 255} << "green";
    QTest::newRow("blue above") << QList<int>{0, 0, 1000, 255} << "blue";
    QTest::newRow("alpha below") << QList<int>{0, 0, 0, -5} << "alpha";
}

void TestDataClasses::colourRefusesComponentsOutOfRange() {
    QFETCH(QList<int>, components);
    QFETCH(QString, name);
    try {
        Colour(components[0], components[1], components[2], components[3]);
        // Reached only if the constructor did not throw; QFAIL records the failure and leaves the
        // test.
        QFAIL("no error for a component out of range");
    } catch (const InvalidArgumentError &error) {
        // The error must name the component at fault, so a generic text would not pass.
        QVERIFY2(error.message().contains(name), qPrintable(error.message()));
    }
}

// No application object is created, which is enough as long as these tests touch no widgets.
QTEST_APPLESS_MAIN(TestDataClasses)
#include "tst_data_classes.moc"
