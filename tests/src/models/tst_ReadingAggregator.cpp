/*
 * Feeds readings to one aggregator and checks which averaged readings come out, and when. A table
 * row gives a starting interval, a script and the expected text; readings() passes the script to
 * run(), which plays it step by step and joins what came out, written by text(). The aggregator
 * keeps its state from step to step, so the order within a script matters. pending() calls the
 * aggregator directly, as the scripts cannot show whether a reading is being held.
 */
#include "models/ReadingAggregator.h"

#include <QStringList>
#include <QTest>

#include <cmath>
#include <optional>

namespace {

// Ten significant digits hide rounding noise but still show a mean: 1.4 / 3 becomes 0.4666666667.
// NaN is spelled out here so that the expected strings can name it.
QString text(const ReadingAggregator::Reading &reading) {
    const QString temperature = std::isnan(reading.temperature)
                                    ? QStringLiteral("nan")
                                    : QString::number(reading.temperature, 'g', 10);
    return QStringLiteral("%1/%2/%3")
        .arg(QString::number(reading.time, 'g', 10), temperature)
        .arg(reading.status);
}

// Runs a script of steps separated by ";": "t temperature status" adds a reading, "flush",
// "reset" and "interval s" do what they say. Returns every reading that came out, as "t/T/s".
QString run(double interval, const QString &script) {
    ReadingAggregator aggregator(interval);
    QStringList out;
    // Adding, flushing and changing the interval may each give back a reading or nothing; only a
    // reading leaves a trace in the output.
    auto keep = [&out](const std::optional<ReadingAggregator::Reading> &reading) {
        if (reading)
            out << text(*reading);
    };
    for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList words = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The command words are matched first, because whatever is left is parsed as time,
        // temperature and status.
        if (words.value(0) == QLatin1String("flush"))
            keep(aggregator.flush());
        else if (words.value(0) == QLatin1String("reset"))
            aggregator.reset();
        else if (words.value(0) == QLatin1String("interval"))
            keep(aggregator.setInterval(words.value(1).toDouble()));
        else
            keep(aggregator.add(
                {words.value(0).toDouble(), words.value(1).toDouble(), words.value(2).toInt()}));
    }
    return out.join(QLatin1Char(' '));
}

}  // namespace

class TestReadingAggregator : public QObject {
    Q_OBJECT

  private slots:
    void readings_data() {
        QTest::addColumn<double>("interval");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");

        QTest::newRow("every reading passes as it is") << 0.0 << "0.01 20 1; 0.02 nan -1; 0.03 21 7; flush"
                                                       << "0.01/20/1 0.02/nan/-1 0.03/21/7";
        // The mean time is (0 + 0.5 + 0.9) / 3. The reading at 1.2 closes that interval but stays
        // held itself, as the script has no flush.
        QTest::newRow("one interval closes when the next begins")
            << 1.0 << "0.0 20 1; 0.5 22 1; 0.9 24 1; 1.2 30 1"
            << "0.4666666667/22/1";
        QTest::newRow("a reading on the boundary opens the next interval")
            << 1.0 << "0.5 20 1; 1.0 30 1; flush"
            << "0.5/20/1 1/30/1";
        // In doubles 0.3 / 0.1 comes out just below 3, so a plain floor would put 0.3 in with
        // 0.25. Expected instead is 0.3 with 0.35: mean 0.325 s and 35 °C.
        QTest::newRow("tenths: 0.3 s is a boundary despite rounding")
            << 0.1 << "0.25 20 1; 0.3 30 1; 0.35 40 1; flush"
            << "0.25/20/1 0.325/35/1";
        QTest::newRow("ten seconds") << 10.0 << "0 20 1; 4 21 1; 9.99 22 1; 10 23 1; 19.99 25 1; 20 0 1"
                                     << "4.663333333/21/1 14.995/24/1";
        QTest::newRow("empty intervals in a gap yield nothing")
            << 1.0 << "0.5 20 1; 3.5 21 1; 3.9 23 1; 7.1 24 1; flush"
            << "0.5/20/1 3.7/22/1 7.1/24/1";
        QTest::newRow("a reading that is not a number stays out of the mean")
            << 1.0 << "0.1 20 1; 0.2 nan 1; 0.3 22 1; flush"
            << "0.2/21/1";
        // The time is still averaged, (0.1 + 0.2) / 2, and the status 0 outweighs 2, though no
        // temperature counts.
        QTest::newRow("an interval of readings that are not numbers keeps its status")
            << 1.0 << "0.1 nan 2; 0.2 nan 0; 1.5 22 1; flush"
            << "0.15/nan/0 1.5/22/1";
        QTest::newRow("heating outweighs temperature reached") << 1.0 << "0.1 20 1; 0.2 20 2; 0.3 20 1; flush"
                                                               << "0.2/20/2";
        QTest::newRow("of heating and cooling the later counts")
            << 1.0 << "0.1 20 2; 0.2 20 3; 0.3 20 1; 1.1 20 3; 1.2 20 2; flush"
            << "0.2/20/3 1.15/20/2";
        QTest::newRow("disabled outweighs heating") << 1.0 << "0.1 20 2; 0.2 20 0; 0.3 20 3; flush"
                                                    << "0.2/20/0";
        QTest::newRow("an unknown code outweighs disabled") << 1.0 << "0.1 20 0; 0.2 20 7; 0.3 20 0; flush"
                                                            << "0.2/20/7";
        QTest::newRow("no status counts for nothing")
            << 1.0 << "0.1 20 -1; 0.2 20 1; 0.3 20 -1; 1.1 20 -1; flush"
            << "0.2/20/1 1.1/20/-1";
        // The new intervals count from zero, not from the change: 0.6 and 9.6 share 0 to 10 s and
        // give 5.1, while 10.2 opens the next.
        QTest::newRow("a change of interval closes the interval in progress")
            << 1.0 << "0.2 20 1; 0.4 22 1; interval 10; 0.6 30 2; 9.6 32 1; 10.2 40 1; flush"
            << "0.3/21/1 5.1/31/2 10.2/40/1";
        QTest::newRow("from an interval to every reading")
            << 1.0 << "0.2 20 1; 0.4 22 3; interval 0; 0.6 30 2; 0.8 31 1"
            << "0.3/21/3 0.6/30/2 0.8/31/1";
        // After -1 or nan, readings pass at once; the one held at 0.2 comes out with the first
        // change.
        QTest::newRow("a refused interval keeps every reading")
            << 1.0 << "0.2 20 1; interval -1; 0.3 21 1; interval nan; 0.4 22 1"
            << "0.2/20/1 0.3/21/1 0.4/22/1";
        QTest::newRow("flush at the end keeps the last part, once")
            << 10.0 << "0.5 20 1; 1.5 24 2; flush; flush"
            << "1/22/2";
        // Time starts again at 0.2 after the reset. Were the reading at 0.5 kept, it would pull
        // the mean to 25 °C and the status to 2.
        QTest::newRow("a cleared recording's interval is forgotten")
            << 1.0 << "0.5 20 2; reset; 0.2 30 1; 1.1 31 1"
            << "0.2/30/1";
        QTest::newRow("nothing held, nothing flushed") << 1.0 << "flush; interval 0.1; flush"
                                                       << "";
    }

    void readings() {
        QFETCH(double, interval);
        QFETCH(QString, script);
        QFETCH(QString, expected);
        QCOMPARE(run(interval, script), expected);
    }

    void pending() {
        ReadingAggregator aggregator(1.0);
        QVERIFY(!aggregator.pending());
        QVERIFY(!aggregator.add({0.1, 20.0, 1}));
        QVERIFY(aggregator.pending());
        QVERIFY(aggregator.flush());
        QVERIFY(!aggregator.pending());
        // The result can be ignored, since the flush above left nothing to close.
        aggregator.setInterval(0.0);
        QVERIFY(aggregator.add({0.2, 20.0, 1}));
        QVERIFY(!aggregator.pending());
    }
};

QTEST_GUILESS_MAIN(TestReadingAggregator)
#include "tst_ReadingAggregator.moc"
