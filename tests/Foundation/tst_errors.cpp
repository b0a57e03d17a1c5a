/*
 * Checks that a caught error can be turned into text giving its kind, its message and the call
 * stack of the throw, for the project's own errors and for foreign exceptions alike. Small helpers
 * fail in known ways; the tests catch what they throw, directly or through recordOf, and search
 * the report or trace for the helper's name. Those names, and this file's path, are written out as
 * strings, so renaming a helper or moving the file means changing the strings too.
 */
#include "Foundation/ErrorKinds.h"
#include "Foundation/ErrorRecord.h"

#include <QtTest>

#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// noinline gives the function a stack frame of its own, so the report has its name to show.
[[gnu::noinline]] void failDeepInsideQuorvaneCode() {
    throw FileNotFoundError(QStringLiteral("no such file"));
}

// The second error must be built inside the catch block: std::current_exception() is null once no
// exception is being handled, and the cause would be lost.
[[gnu::noinline]] void failWithCause() {
    try {
        failDeepInsideQuorvaneCode();
    } catch (...) {
        throw ConnectionError(QStringLiteral("port lost"), std::current_exception());
    }
}

// Standard-library exceptions thrown from inside the library and from inline code, and one
// thrown here.
[[gnu::noinline]] void indexPastTheEnd() {
    // Index 7 is past the 3 elements, so at() throws std::out_of_range from within the library.
    std::vector<int> values(3);
    (void)values.at(7);
}

[[gnu::noinline]] void emptyOptionalValue() {
    std::optional<int> nothing;
    (void)nothing.value();
}

[[gnu::noinline]] void throwRuntimeError() {
    throw std::runtime_error("plain runtime error");
}

using Thrower = void (*)();

// The record is taken inside the handler, while the exception is still the current one. Returning
// it by value lets the tests examine it afterwards.
ErrorRecord recordOf(Thrower thrower) {
    try {
        thrower();
    } catch (...) {
        return ErrorRecord::fromCurrentException();
    }
    // Reached when the thrower returns normally; the caller then gets a null record instead of an
    // error.
    return ErrorRecord();
}

// The first line of a report's call stack, the frame that failed.
QString firstFrame(const QString &trace) {
    const QStringList lines = trace.split(QLatin1Char('\n'));
    // Matches a whole line. Causes are listed first, so in a chained report this finds the heading
    // of a cause's stack. A missing heading gives -1 and, like a heading on the last line, an
    // empty result, which fails the callers' checks without indexing past the list.
    const qsizetype header = lines.indexOf(QStringLiteral("Call stack (innermost first):"));
    return header >= 0 && header + 1 < lines.size() ? lines[header + 1] : QString();
}

}  // namespace

class TestErrors : public QObject {
    Q_OBJECT
  private slots:
    void kindsFollowTheHierarchy();
    void reportNamesStackKindAndMessage();
    void reportListsCausesBeforeTheFinalError();
    void recordOfForeignExceptions();
    void foreignExceptionsCarryTheirThrowStack_data();
    void foreignExceptionsCarryTheirThrowStack();
    void throwStackOutlivesTheCatchBlock();
    void stacksOfCausesAreShown();
    void recordRethrowsTheOriginalType();
};

// Catching by base class is itself a check: if the thrown class did not derive from it, the
// exception would escape the test. kind() must still name the class thrown, not the one caught.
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
        // Without this, a helper that stopped throwing would let the test pass with nothing
        // checked.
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
        // Presence is checked before order: a missing cause gives -1, and any position found for
        // the final error would be greater than that.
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
        QVERIFY(record.trace().startsWith(QStringLiteral("Call stack (innermost first):\n")));
        QVERIFY(record.trace().endsWith(QStringLiteral("\nstd::out_of_range: index 7")));
    }
    try {
        // An int has no what() to take a message from, so the record falls back to a general kind,
        // yet must not count as null.
        throw 42;
    } catch (...) {
        const ErrorRecord record = ErrorRecord::fromCurrentException();
        QCOMPARE(record.kind(), QStringLiteral("UnknownError"));
        QVERIFY(!record.isNull());
    }
    // Only "no error" is null here, which keeps it apart from an error of unknown kind.
    QVERIFY(ErrorRecord().isNull());
}

void TestErrors::foreignExceptionsCarryTheirThrowStack_data() {
    QTest::addColumn<Thrower>("thrower");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("kind");
    // The Thrower cast turns the function name into the pointer type declared for the column,
    // which the data table requires to match exactly.
    QTest::newRow("thrown inside the standard library")
        << Thrower(indexPastTheEnd) << QStringLiteral("indexPastTheEnd")
        << QStringLiteral("std::out_of_range");
    QTest::newRow("thrown by inline library code")
        << Thrower(emptyOptionalValue) << QStringLiteral("emptyOptionalValue")
        << QStringLiteral("std::bad_optional_access");
    QTest::newRow("thrown here") << Thrower(throwRuntimeError) << QStringLiteral("throwRuntimeError")
                                 << QStringLiteral("std::runtime_error");
}

void TestErrors::foreignExceptionsCarryTheirThrowStack() {
    QFETCH(Thrower, thrower);
    QFETCH(QString, function);
    QFETCH(QString, kind);
    const ErrorRecord record = recordOf(thrower);
    const QString trace = record.trace();
    QCOMPARE(record.kind(), kind);
    // The message comes from the record itself because its wording belongs to the standard library
    // and can differ between implementations.
    QVERIFY2(trace.endsWith(QLatin1Char('\n') + kind + QStringLiteral(": ") + record.message()),
             qPrintable(trace));
    // The library's throwing helpers and the throw hook are left out: the failing code comes first.
    const QString first = firstFrame(trace);
    // Accepts one optional qualifier without spaces: "  #0 ns::throwRuntimeError" matches, while
    // the same name in frame #1 does not. The closing \b rejects a longer name that merely begins
    // the same way.
    const QRegularExpression failing(QStringLiteral("^  #0 (\\S+::)?") + function + QStringLiteral("\\b"));
    QVERIFY2(first.contains(failing), qPrintable(trace));
    // Source paths are relative to the repository, whatever folder it was built in.
    static const QRegularExpression relativeSource(
        QStringLiteral(" at tests/Foundation/tst_errors\\.cpp:\\d+$"));
    QVERIFY2(first.contains(relativeSource), qPrintable(first));
    // Looks through the whole trace, so an absolute path in a later frame fails too.
    QVERIFY2(!trace.contains(QStringLiteral(QT_TESTCASE_SOURCEDIR)), qPrintable(trace));
}

void TestErrors::throwStackOutlivesTheCatchBlock() {
    std::exception_ptr kept;
    try {
        indexPastTheEnd();
    } catch (...) {
        // The exception_ptr keeps the exception alive after this handler ends; the stack must
        // still be obtainable from it.
        kept = std::current_exception();
    }
    // Rethrown and caught again far from the throw, as a worker's error is.
    QString trace;
    try {
        std::rethrow_exception(kept);
    } catch (...) {
        trace = ErrorRecord::fromCurrentException().trace();
    }
    // The first frame must be the original throw, not the rethrow above.
    QVERIFY2(firstFrame(trace).contains(QStringLiteral("indexPastTheEnd")), qPrintable(trace));

    // An exception that was never thrown has no stack to show, and says only what it is.
    const ErrorRecord made(std::make_exception_ptr(std::logic_error("made, not thrown")));
    QCOMPARE(made.trace(), QStringLiteral("std::logic_error: made, not thrown"));
}

void TestErrors::stacksOfCausesAreShown() {
    try {
        try {
            emptyOptionalValue();
        } catch (...) {
            throw ConnectionError(QStringLiteral("no reply"), std::current_exception());
        }
    } catch (const Error &e) {
        const QString report = e.report();
        // One stack for each error: the bad optional access and the ConnectionError wrapped around
        // it.
        QCOMPARE(report.count(QStringLiteral("Call stack (innermost first):")), 2);
        const qsizetype cause = report.indexOf(QStringLiteral("emptyOptionalValue"));
        const qsizetype final = report.indexOf(QStringLiteral("ConnectionError: no reply"));
        QVERIFY2(cause >= 0 && cause < final, qPrintable(report));
    }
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
    // The handler has ended by now, so the record must hold the exception itself. Rethrowing a
    // copy cut down to a base class would fail here.
    QVERIFY_THROWS_EXCEPTION(ConnectionError, record.rethrow());
}

QTEST_GUILESS_MAIN(TestErrors)
#include "tst_errors.moc"
