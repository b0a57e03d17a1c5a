#include "Foundation/ErrorKinds.h"
#include "Foundation/ErrorRecord.h"

#include <QtTest>

#include <stdexcept>

namespace {

[[gnu::noinline]] void failDeepInsideQuorvaneCode() {
    throw FileNotFoundError(QStringLiteral("no such file"));
}

[[gnu::noinline]] void failWithCause() {
    try {
        failDeepInsideQuorvaneCode();
    } catch (...) {
        throw ConnectionError(QStringLiteral("port lost"), std::current_exception());
    }
}

}  // namespace

class TestErrors : public QObject {
    Q_OBJECT
  private slots:
    void kindsFollowTheHierarchy();
    void reportNamesStackKindAndMessage();
    void reportListsCausesBeforeTheFinalError();
    void recordOfForeignExceptions();
    void recordRethrowsTheOriginalType();
};

void TestErrors::kindsFollowTheHierarchy() {
    try {
        throw InvalidArgumentError(QStringLiteral("bad"));
    } catch (const ValueError &e) {
        QCOMPARE(e.kind(), QStringLiteral("InvalidArgumentError"));
        QCOMPARE(e.message(), QStringLiteral("bad"));
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("bad"));
    }
    try {
        throw TimeoutError(QStringLiteral("slow"));
    } catch (const OSError &e) {
        QCOMPARE(e.kind(), QStringLiteral("TimeoutError"));
    }
}

void TestErrors::reportNamesStackKindAndMessage() {
    try {
        failDeepInsideQuorvaneCode();
        QFAIL("no error raised");
    } catch (const Error &e) {
        const QString report = e.report();
        QVERIFY2(report.contains(QStringLiteral("failDeepInsideQuorvaneCode")), qPrintable(report));
        QVERIFY(report.endsWith(QStringLiteral("FileNotFoundError: no such file")));
    }
}

void TestErrors::reportListsCausesBeforeTheFinalError() {
    try {
        failWithCause();
        QFAIL("no error raised");
    } catch (const Error &e) {
        const QString report = e.report();
        const qsizetype cause = report.indexOf(QStringLiteral("FileNotFoundError: no such file"));
        const qsizetype final = report.indexOf(QStringLiteral("ConnectionError: port lost"));
        QVERIFY(cause >= 0);
        QVERIFY(final > cause);
        QVERIFY(report.endsWith(QStringLiteral("ConnectionError: port lost")));
        QVERIFY(e.cause());
    }
}

void TestErrors::recordOfForeignExceptions() {
    try {
        throw std::out_of_range("index 7");
    } catch (...) {
        const ErrorRecord record = ErrorRecord::fromCurrentException();
        QCOMPARE(record.kind(), QStringLiteral("std::out_of_range"));
        QCOMPARE(record.message(), QStringLiteral("index 7"));
        QCOMPARE(record.trace(), QStringLiteral("std::out_of_range: index 7"));
    }
    try {
        throw 42;
    } catch (...) {
        const ErrorRecord record = ErrorRecord::fromCurrentException();
        QCOMPARE(record.kind(), QStringLiteral("UnknownError"));
        QVERIFY(!record.isNull());
    }
    QVERIFY(ErrorRecord().isNull());
}

void TestErrors::recordRethrowsTheOriginalType() {
    ErrorRecord record;
    try {
        throw ConnectionError(QStringLiteral("gone"));
    } catch (...) {
        record = ErrorRecord::fromCurrentException();
    }
    QCOMPARE(record.kind(), QStringLiteral("ConnectionError"));
    QVERIFY(record.trace().endsWith(QStringLiteral("ConnectionError: gone")));
    QVERIFY_THROWS_EXCEPTION(ConnectionError, record.rethrow());
}

QTEST_GUILESS_MAIN(TestErrors)
#include "tst_errors.moc"
