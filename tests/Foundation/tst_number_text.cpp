/*
 * Checks the text number_text gives for doubles: first against a table of exact strings, then by
 * reading the text of thousands of values back. Two rules are tested together: the text must give
 * back the same double, and it must be in fixed form from 1e-4 up to but not including 1e16, and
 * for zero, with exponent form for other finite values. The last loops crowd values around those
 * two limits.
 */
#include "Foundation/NumberText.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// from_chars ignores the locale, so a decimal comma on the test machine cannot change the result.
std::optional<double> readBack(const QString &text) {
    const QByteArray bytes = text.toLatin1();
    double value = 0;
    const auto [end, ec] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    // The end check rejects text that is only partly a number: "25.0x" would parse as 25 and stop
    // at the x.
    if (ec != std::errc() || end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

}  // namespace

class TestNumberText : public QObject {
    Q_OBJECT

  private slots:
    void knownValues_data();
    void knownValues();
    void nonFinite();
    void roundTripsRandomDoubles();
};

void TestNumberText::knownValues_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole keeps one decimal") << 25.0 << "25.0";
    QTest::newRow("whole with zeros") << 2000.0 << "2000.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    // Compared as text, so the sign counts, although 0.0 == -0.0 as numbers.
    QTest::newRow("negative zero") << -0.0 << "-0.0";
    QTest::newRow("negative") << -12.5 << "-12.5";
    QTest::newRow("tenth") << 0.1 << "0.1";
    // The sum is a different double from 0.3, so shortening it to "0.3" would lose the value.
    QTest::newRow("sum not a tenth") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("fraction") << 123.456 << "123.456";
    QTest::newRow("smallest fixed") << 1e-4 << "0.0001";
    QTest::newRow("just under fixed") << 9.999999999999999e-05 << "9.999999999999999e-05";
    QTest::newRow("small exponent") << 1e-5 << "1e-05";
    QTest::newRow("negative small exponent") << -1e-5 << "-1e-05";
    QTest::newRow("exponent with fraction") << 1.5e-7 << "1.5e-07";
    // Doubles of this size are 2 apart, so this is the last one before 1e16, where the next row
    // changes form.
    QTest::newRow("largest fixed") << 9999999999999998.0 << "9999999999999998.0";
    QTest::newRow("first exponent") << 1e16 << "1e+16";
    QTest::newRow("large") << 1e22 << "1e+22";
    QTest::newRow("large with fraction") << 1.2345e20 << "1.2345e+20";
    QTest::newRow("three exponent digits") << 1e100 << "1e+100";
    QTest::newRow("smallest subnormal") << 5e-324 << "5e-324";
    QTest::newRow("smallest normal") << 2.2250738585072014e-308 << "2.2250738585072014e-308";
    QTest::newRow("largest") << 1.7976931348623157e+308 << "1.7976931348623157e+308";
    QTest::newRow("two to the 53") << 9007199254740992.0 << "9007199254740992.0";
    QTest::newRow("temperature") << -20.05 << "-20.05";
}

void TestNumberText::knownValues() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(number_text(value), text);
}

void TestNumberText::nonFinite() {
    QCOMPARE(number_text(std::numeric_limits<double>::infinity()), QStringLiteral("inf"));
    QCOMPARE(number_text(-std::numeric_limits<double>::infinity()), QStringLiteral("-inf"));
    QCOMPARE(number_text(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("nan"));
    // The sign of a NaN is dropped, unlike that of infinity or zero.
    QCOMPARE(number_text(-std::numeric_limits<double>::quiet_NaN()), QStringLiteral("nan"));
}

// Random bit patterns cover every magnitude, subnormals included; each text must read back to
// the very same bits and take the form its magnitude calls for.
void TestNumberText::roundTripsRandomDoubles() {
    static const QRegularExpression fixedForm(QStringLiteral("^-?[0-9]+\\.[0-9]+$"));
    // One non-zero leading digit, no trailing zero in the fraction and at least two exponent
    // digits: "1.5e-07" matches, "1.50e-07" and "1e-5" do not.
    static const QRegularExpression exponentForm(QStringLiteral("^-?[1-9](\\.[0-9]*[1-9])?e[-+][0-9]{2,3}$"));
    // The fixed seed draws the same values on each run, so a failure can be repeated.
    QRandomGenerator random(20261215);
    int checked = 0;
    while (checked < 5000) {
        const double value = std::bit_cast<double>(random.generate64());
        // Infinities and NaNs are skipped without being counted, so 5000 finite values are
        // checked.
        if (!std::isfinite(value))
            continue;
        ++checked;
        const QString text = number_text(value);
        const auto back = readBack(text);
        QVERIFY2(back.has_value(), qPrintable(text));
        // Comparing bits tells -0.0 from 0.0, which == would treat as equal.
        QVERIFY2(std::bit_cast<std::uint64_t>(*back) == std::bit_cast<std::uint64_t>(value),
                 qPrintable(text));
        const double magnitude = std::fabs(value);
        const bool fixed = magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16);
        QVERIFY2((fixed ? fixedForm : exponentForm).match(text).hasMatch(), qPrintable(text));
    }
    // Values drawn near the switch-over points, where random bits rarely land.
    for (double edge : {1e-4, 1e16}) {
        // Each nextafter call moves to the neighbouring double, so this covers the edge and 50
        // values on either side. Step -1 from 1e16 gives 9999999999999998.0.
        for (int step = -50; step <= 50; ++step) {
            double value = edge;
            for (int i = 0; i < std::abs(step); ++i)
                value = std::nextafter(value, step < 0 ? 0.0 : HUGE_VAL);
            const QString text = number_text(value);
            const auto back = readBack(text);
            QVERIFY2(back && *back == value, qPrintable(text));
            // The edge belongs to the upper side, and the forms swap between the edges: from 1e-4
            // upwards is fixed, from 1e16 upwards is exponent.
            QVERIFY2((value >= edge ? (edge < 1 ? fixedForm : exponentForm)
                                    : (edge < 1 ? exponentForm : fixedForm))
                         .match(text)
                         .hasMatch(),
                     qPrintable(text));
        }
    }
}

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_number_text.moc"
