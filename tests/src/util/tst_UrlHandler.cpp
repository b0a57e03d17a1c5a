/*
 * Tests the update check from the bytes of a version file to the text in the status bar. Decoding
 * and verdict are called directly with prepared bytes, while downloads run in a Worker on the
 * thread pool against a loopback TLS server. That server lives in the test's own thread, so it can
 * answer only while the test waits with a turning event loop. One server, with its routes and its
 * record of requests, is shared by most tests; therefore they use paths of their own, clear the
 * record or compare counts before and after.
 */
#include "Foundation/ErrorKinds.h"
#include "VersionString/InvalidVersion.h"
#include "software_metadata.h"
#include "software_version.h"
#include "util/Defaults.h"
#include "util/UrlHandler.h"
#include "util/Worker.h"
#include "views/StatusBarView.h"

#include "VersionServer.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

// Makes the enum known to Qt's meta-type system, so that it can be a column of the
// cutOffAnswersFail() table. The macro has to stand outside the namespace below.
Q_DECLARE_METATYPE(VersionServer::Ending)

namespace {

// A success leaves `error` null, and a failure leaves `data` empty. `finished` tells both from a
// download that never reported back.
struct Outcome {
    bool finished = false;
    QByteArray data;
    ErrorRecord error;
};

// Runs the download as the program does: a Worker on a pool, reporting back to this thread.
Outcome fetch(const QString &url, int timeout = 5) {
    // The lambdas below write into this local through references, which is why the function stays
    // here until `finished` is set.
    Outcome outcome;
    auto *worker = new Worker(&UrlHandler::download_file_data, url, timeout);
    // Fetched and connected before the start: from then on the worker belongs to the pool, and a
    // quick download could report before anyone listens.
    WorkerSignals *signalSet = worker->workerSignals();
    // The signal object is also the receiver, so the lambda runs in the thread that object lives
    // in and not in the pool's.
    QObject::connect(signalSet, &WorkerSignals::result, signalSet,
                     [&outcome](const QVariant &value) { outcome.data = value.toByteArray(); });
    QObject::connect(signalSet, &WorkerSignals::error, signalSet,
                     [&outcome](const ErrorRecord &error) { outcome.error = error; });
    QObject::connect(signalSet, &WorkerSignals::finished, signalSet, [&outcome] { outcome.finished = true; });
    QThreadPool::globalInstance()->start(worker);
    // Waits by turning the event loop, which delivers the worker's signals and also lets the
    // server accept, read and answer. A blocking wait would stop the very server the download
    // depends on.
    if (!QTest::qWaitFor([&outcome] { return outcome.finished; }, 60000))
        qWarning("The download did not finish");
    return outcome;
}

// The kind and message of an update error's cause.
QString causeOf(const ErrorRecord &record) {
    // The types are recovered by throwing: first the recorded error, then the cause inside it. A
    // 404 gives a text that starts with "ConnectionError: HTTP Error 404", which the tests compare
    // by its beginning.
    try {
        record.rethrow();
    } catch (const UpdateError &error) {
        try {
            std::rethrow_exception(error.cause());
        } catch (const std::exception &cause) {
            return Error::kindOf(cause) + QStringLiteral(": ") + Error::messageOf(cause);
        }
    } catch (...) {
    }
    // Reached when the record holds some other error. The prefix makes the callers' startsWith()
    // checks fail and shows the kind that came instead.
    return QStringLiteral("not an UpdateError: ") + record.kind();
}

// Each character used here takes two bytes, and the byte order mark two more: "1.2.0" with the
// mark makes 12 bytes.
QByteArray utf16(const QString &text, QStringConverter::Encoding encoding, bool bom) {
    QStringEncoder encoder(encoding,
                           bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder(text);
}

}  // namespace

// Qt Test runs initTestCase() first and then the tests in the order declared here. State left on
// the shared server, such as routes and recorded requests, is carried from one to the next.
class TestUrlHandler : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void decoding_data();
    void decoding();
    void verdict_data();
    void verdict();
    void downloads_data();
    void downloads();
    void refusedAnswers_data();
    void refusedAnswers();
    void cutOffAnswersFail_data();
    void cutOffAnswersFail();
    void untrustedCertificateFails();
    void httpIsNeverFetched();
    void silentServerTimesOut_data();
    void silentServerTimesOut();
    void slowDripTimesOut();
    void abortEndsRunningAndLaterDownloads();
    void validateUrl_data();
    void validateUrl();
    void checkReachesStatusBar();

  private:
    // The name becomes the file name in m_dir, so each certificate needs its own or it would
    // overwrite another's files.
    std::pair<QSslCertificate, QSslKey> makeCertificate(const QString &name);

    QTemporaryDir m_dir;
    QSslCertificate m_certificate;
    QSslKey m_key;
    // A pointer because the server needs the certificate, which exists only once initTestCase()
    // has made it.
    std::unique_ptr<VersionServer> m_server;
};

std::pair<QSslCertificate, QSslKey> TestUrlHandler::makeCertificate(const QString &name) {
    return makeTestCertificate(m_dir, name);
}

void TestUrlHandler::initTestCase() {
    // Loopback only: no proxy of the machine may take these requests.
    for (const char *name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    // Checks in this function come first because the tests after it rely on them: when
    // initTestCase() fails, Qt Test runs none of the others.
    QVERIFY(QSslSocket::supportsSsl());
    QVERIFY(m_dir.isValid());
    std::tie(m_certificate, m_key) = makeCertificate(QStringLiteral("trusted"));
    QVERIFY2(!m_certificate.isNull() && !m_key.isNull(), "openssl is needed to make the test certificate");

    // Trusted by this test process only.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // The certificate is self-signed, so it has to be listed as an authority itself for the client
    // to accept it.
    configuration.addCaCertificate(m_certificate);
    QSslConfiguration::setDefaultConfiguration(configuration);
    m_server = std::make_unique<VersionServer>(m_certificate, m_key);
}

// An empty version means that decoding has to throw InvalidVersion.
void TestUrlHandler::decoding_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("version");

    QTest::newRow("UTF-16 LE with BOM, v and line break")
        << utf16("v1.0.1\n", QStringConverter::Utf16LE, true) << "1.0.1";
    QTest::newRow("UTF-16 BE with BOM") << utf16("1.2.0", QStringConverter::Utf16BE, true) << "1.2.0";
    // Nothing marks the encoding here: 14 bytes in which every second one is zero. The decoder has
    // to find out by itself that they are UTF-16.
    QTest::newRow("UTF-16 LE without BOM") << utf16("1.1.0\r\n", QStringConverter::Utf16LE, false) << "1.1.0";
    QTest::newRow("UTF-8, hyphens") << QByteArray("1-1-0") << "1.1.0";
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF 2.0.0 ") << "2.0.0";
    // Even byte count: reads as UTF-16 without error, but only UTF-8 gives a version.
    QTest::newRow("ASCII of even length") << QByteArray("1.0.10\r\n") << "1.0.10";
    // Seven bytes cannot be UTF-16, which needs an even count, so this row reaches UTF-8 by
    // another way than the one above.
    QTest::newRow("ASCII of odd length") << QByteArray("1.0.10\n") << "1.0.10";
    QTest::newRow("leading and trailing v") << QByteArray("vv1.3v") << "1.3";
    QTest::newRow("rc") << QByteArray("1.1.0rc1") << "1.1.0rc1";
    // The expected text is the normalised form: the hyphen goes and "beta" becomes "b".
    QTest::newRow("beta spelled out") << QByteArray("1.1.0-beta2") << "1.1.0b2";

    QTest::newRow("garbage") << QByteArray("<html>not found</html>") << "";
    QTest::newRow("empty") << QByteArray() << "";
    // After the mark come three bytes, one character and a half. The length is given because the
    // text holds a zero byte, at which a plain C string would end. The literal is split because
    // "\xFE1" would be read as a single escape.
    QTest::newRow("odd UTF-16 after BOM") << QByteArray(
                                                 "\xFF\xFE"
                                                 "1\0.",
                                                 5)
                                          << "";
    // The "1" is followed by the first half of a surrogate pair and then the end. The readable
    // start must not be taken as version 1.
    QTest::newRow("lone high surrogate") << QByteArray(
                                                "\xFF\xFE"
                                                "1\0\x00\xD8",
                                                6)
                                         << "";
    // Has no mark, so both readings are open: in UTF-16 the second half of a pair stands alone,
    // and in UTF-8 the last byte begins a sequence that is not completed.
    QTest::newRow("lone low surrogate") << QByteArray("1\0\x00\xDC", 4) << "";
    // The last byte announces a second one that is missing. The four bytes do form two UTF-16
    // characters, but those are no version.
    QTest::newRow("invalid UTF-8") << QByteArray("1.0\xC3") << "";
    // Three bytes are no whole number of UTF-16 characters, and 0xFF never occurs in UTF-8.
    QTest::newRow("bytes of no encoding") << QByteArray("\xFF\xFF\xFF") << "";
}

void TestUrlHandler::decoding() {
    QFETCH(QByteArray, data);
    QFETCH(QString, version);
    if (version.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(InvalidVersion, UrlHandler::decode_version(data));
    } else {
        // Compared as text, so the normalised spelling is checked and not just that the versions
        // are equal.
        QCOMPARE(UrlHandler::decode_version(data).toString(), version);
    }
}

// Each row is judged against an installed version 1.0.0. The kind is kept as an int so that table
// and comparison need no meta-type for the enum.
void TestUrlHandler::verdict_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("offered");
    using Kind = UrlHandler::UpdateVerdict::Kind;

    QTest::newRow("newer") << QByteArray("1.0.1") << int(Kind::Available) << "1.0.1";
    QTest::newRow("newer, UTF-16") << utf16("v1.0.1\n", QStringConverter::Utf16LE, true)
                                   << int(Kind::Available) << "1.0.1";
    QTest::newRow("equal") << QByteArray("1.0.0") << int(Kind::NoUpdate) << "";
    QTest::newRow("equal with fewer zeros") << QByteArray("1.0") << int(Kind::NoUpdate) << "";
    QTest::newRow("equal with more zeros") << QByteArray("1.0.0.0") << int(Kind::NoUpdate) << "";
    QTest::newRow("older") << QByteArray("0.9.9") << int(Kind::NoUpdate) << "";
    // 1.1.0b1 is newer than 1.0.0 and still gives no update. This holds for betas alone: the next
    // two rows show a release candidate and an alpha being offered.
    QTest::newRow("beta never offered") << QByteArray("1.1.0b1") << int(Kind::NoUpdate) << "";
    QTest::newRow("release candidate") << QByteArray("1.1.0rc1") << int(Kind::Available) << "1.1.0rc1";
    QTest::newRow("alpha") << QByteArray("1.1.0a1") << int(Kind::Available) << "1.1.0a1";
    QTest::newRow("post release") << QByteArray("1.0.0.post1") << int(Kind::Available) << "1.0.0.post1";
    // For a lone surrogate decode_version() throws, as the decoding table shows;
    // judge_version_file() has to turn that into a verdict of its own.
    QTest::newRow("garbage is an error, not a throw")
        << QByteArray("\xFF\xFE\x00\xD8", 4) << int(Kind::Error) << "";
}

void TestUrlHandler::verdict() {
    QFETCH(QByteArray, data);
    QFETCH(int, kind);
    QFETCH(QString, offered);
    // The installed version is passed in, so the table stays right when the program's own version
    // changes.
    const auto verdict = UrlHandler::judge_version_file(data, Version(QStringLiteral("1.0.0")));
    QCOMPARE(int(verdict.kind), kind);
    QCOMPARE(verdict.version, offered);
}

void TestUrlHandler::downloads_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("UTF-16 with BOM") << utf16("v1.0.1\n", QStringConverter::Utf16LE, true);
    QTest::newRow("UTF-8") << QByteArray("1.1.0\n");
    // An empty body is a successful download. That it holds no version is for the verdict to find.
    QTest::newRow("empty") << QByteArray();
    // The limit itself is still allowed; refusedAnswers() has the row with one byte more.
    QTest::newRow("exactly the size limit") << QByteArray(UrlHandler::MAX_BODY_BYTES, 'x');
}

void TestUrlHandler::downloads() {
    QFETCH(QByteArray, body);
    m_server->answer("/file.txt", 200, body);
    const Outcome outcome = fetch(m_server->url("/file.txt"));
    QVERIFY(outcome.finished);
    // Checked before the data, so that a failure prints the error's trace and not just two
    // differing byte arrays.
    QVERIFY2(outcome.error.isNull(), qPrintable(outcome.error.trace()));
    QCOMPARE(outcome.data, body);
}

void TestUrlHandler::refusedAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QString>("cause");

    // The body is a valid newer version, so only the status can be the reason for the refusal.
    QTest::newRow("not found") << 404 << QByteArray("1.2.0") << QByteArray()
                               << "ConnectionError: HTTP Error 404";
    QTest::newRow("server error") << 500 << QByteArray() << QByteArray() << "ConnectionError: HTTP Error 500";
    QTest::newRow("forbidden") << 403 << QByteArray("1.2.0") << QByteArray()
                               << "ConnectionError: HTTP Error 403";
    QTest::newRow("redirect") << 302 << QByteArray() << QByteArray("Location: /target.txt\r\n")
                              << "ConnectionError: HTTP Error 302";
    QTest::newRow("permanent redirect") << 301 << QByteArray() << QByteArray("Location: /target.txt\r\n")
                                        << "ConnectionError: HTTP Error 301";
    // The status is 200 here, so the size alone causes the failure, and its cause is a ValueError
    // instead of a ConnectionError.
    QTest::newRow("one byte over the limit") << 200 << QByteArray(UrlHandler::MAX_BODY_BYTES + 1, '1')
                                             << QByteArray() << "ValueError: The answer is larger";
}

void TestUrlHandler::refusedAnswers() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, headers);
    QFETCH(QString, cause);
    m_server->answer("/refused.txt", status, body, headers);
    // The target really exists: a client that followed the redirect would get 9.9.9 and leave a
    // second entry in `requested`.
    m_server->answer("/target.txt", 200, "9.9.9");
    // The shared server still holds the requests of earlier tests and rows, which would upset the
    // comparison at the end.
    m_server->requested.clear();

    // Does more than silence the log: Qt Test fails the test if the message does not come. The
    // cause is escaped because it is meant as plain text, not as a pattern.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QRegularExpression::escape(cause)));
    const Outcome outcome = fetch(m_server->url("/refused.txt"));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.error.kind(), QStringLiteral("UpdateError"));
    QCOMPARE(outcome.error.message(), QStringLiteral("Error downloading file, please try again later"));
    QVERIFY2(causeOf(outcome.error).startsWith(cause), qPrintable(causeOf(outcome.error)));
    // A redirect's target is never fetched.
    QCOMPARE(m_server->requested, QList<QByteArray>{"/refused.txt"});
}

void TestUrlHandler::cutOffAnswersFail_data() {
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<VersionServer::Ending>("ending");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<qsizetype>("length");
    // The file holds "1.10.0". Its start alone reads as a version: 1.1 would be offered, and
    // 1 would hide the update.
    const qsizetype plain = qsizetype(strlen("1.10.0"));
    // Three of the six announced bytes arrive before an orderly end, so only the announced length
    // shows that something is missing.
    QTest::newRow("closed in order after 1.1")
        << QByteArray("1.1") << VersionServer::Ending::Close << QByteArray() << plain;
    QTest::newRow("dropped after 1.1")
        << QByteArray("1.1") << VersionServer::Ending::Drop << QByteArray() << plain;
    QTest::newRow("reset after 1.1") << QByteArray("1.1") << VersionServer::Ending::Reset << QByteArray()
                                     << plain;
    QTest::newRow("closed in order after 1")
        << QByteArray("1") << VersionServer::Ending::Close << QByteArray() << plain;
    // The same file gzip-compressed (one stored block, 29 bytes), cut after the block's "1.1": what
    // arrived decompresses to 1.1 without a complaint.
    const QByteArray gzipStart(
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x01\x06\x00\xf9\xff"
        "1.1",
        18);
    // The announced length counts compressed bytes: 29 announced, 18 sent. The shortage shows in
    // the bytes on the wire, not in the decompressed text.
    QTest::newRow("compressed, closed in order after 1.1")
        << gzipStart << VersionServer::Ending::Close << QByteArray("Content-Encoding: gzip\r\n")
        << qsizetype(29);
}

void TestUrlHandler::cutOffAnswersFail() {
    QFETCH(QByteArray, sent);
    QFETCH(VersionServer::Ending, ending);
    QFETCH(QByteArray, headers);
    QFETCH(qsizetype, length);
    // Gives each row a path of its own: "closed in order after 1.1" becomes
    // "/cut-closed-in-order-after-1.1.txt". Spaces have to go because the server takes the path as
    // the text between the first two spaces of the request.
    const QByteArray path =
        "/cut-" + QByteArray(QTest::currentDataTag()).replace(' ', '-').replace(',', "") + ".txt";
    m_server->answerCut(path, sent, length, ending, headers);

    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("ConnectionError: "));
    const Outcome outcome = fetch(m_server->url(QString::fromLatin1(path)));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.error.kind(), QStringLiteral("UpdateError"));
    QVERIFY2(causeOf(outcome.error).startsWith("ConnectionError"), qPrintable(causeOf(outcome.error)));
    // The part that did arrive must not be handed on beside the error, since it would read as a
    // version.
    QVERIFY(outcome.data.isEmpty());
}

void TestUrlHandler::untrustedCertificateFails() {
    // Made in the same way and for the same address as the trusted one, so the only difference is
    // that nobody added it to the authorities.
    const auto [certificate, key] = makeCertificate(QStringLiteral("untrusted"));
    QVERIFY(!certificate.isNull());
    VersionServer server(certificate, key);
    server.answer("/file.txt", 200, "9.9.9");

    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("ConnectionError: .*SSL"));
    const Outcome outcome = fetch(server.url("/file.txt"));
    QCOMPARE(outcome.error.kind(), QStringLiteral("UpdateError"));
    // The connection fails during the handshake, before a request is sent, so the server never
    // learns the path.
    QVERIFY(server.requested.isEmpty());
}

void TestUrlHandler::httpIsNeverFetched() {
    VersionServer plain;
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("InvalidUrlError: Only HTTPS"));
    const Outcome outcome = fetch(plain.url("/file.txt", QStringLiteral("http")));
    QCOMPARE(outcome.error.kind(), QStringLiteral("UpdateError"));
    // Gives the server's event loop time to accept a connection that was opened after all. Without
    // it the count could be zero merely because nobody had looked.
    QTest::qWait(100);
    QCOMPARE(plain.connections, 0);
}

void TestUrlHandler::silentServerTimesOut_data() {
    QTest::addColumn<bool>("afterHandshake");
    // The plain server accepts the connection and never speaks, so the client waits inside the
    // handshake.
    QTest::newRow("no TLS handshake") << false;
    QTest::newRow("no answer to the request") << true;
}

void TestUrlHandler::silentServerTimesOut() {
    QFETCH(bool, afterHandshake);
    VersionServer plain;
    // The shared server has no route for this path: it completes the handshake, records the
    // request and stays silent. Routes outlive a test, so no other test may answer "/silent.txt".
    const QString url = afterHandshake ? m_server->url("/silent.txt") : plain.url("/silent.txt");
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("TimeoutError: No complete answer from 127.0.0.1 within 1 s"));
    const Outcome outcome = fetch(url, 1);
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.error.kind(), QStringLiteral("UpdateError"));
    QVERIFY(causeOf(outcome.error).startsWith("TimeoutError"));
}

// The time-out covers the whole download: a byte now and then does not keep it going.
void TestUrlHandler::slowDripTimesOut() {
    // Ten bytes at 250 ms each take 2.5 s, against a limit of 1 s. A limit on silence alone would
    // never strike, as the gaps are only a quarter of a second, and the download would succeed.
    m_server->answerDripped("/drip.txt", "1.10.0\n\n\n\n", 250);
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("TimeoutError: No complete answer from 127.0.0.1 within 1 s"));
    const Outcome outcome = fetch(m_server->url("/drip.txt"), 1);
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.error.kind(), QStringLiteral("UpdateError"));
    QVERIFY2(causeOf(outcome.error).startsWith("TimeoutError"), qPrintable(causeOf(outcome.error)));
    QVERIFY(outcome.data.isEmpty());
}

void TestUrlHandler::abortEndsRunningAndLaterDownloads() {
    Outcome running;
    // With a time-out of 600 s, only the abort can end this download within the 20 s allowed
    // below.
    auto *worker = new Worker(&UrlHandler::download_file_data, m_server->url("/silent.txt"), 600);
    QObject::connect(worker->workerSignals(), &WorkerSignals::error, worker->workerSignals(),
                     [&running](const ErrorRecord &error) { running.error = error; });
    QObject::connect(worker->workerSignals(), &WorkerSignals::finished, worker->workerSignals(),
                     [&running] { running.finished = true; });
    // silentServerTimesOut() has already left "/silent.txt" in `requested`, so it takes a higher
    // connection count to show that this download has reached the server.
    const int before = m_server->connections;
    QThreadPool::globalInstance()->start(worker);
    QTRY_VERIFY(m_server->requested.contains("/silent.txt") && m_server->connections > before);

    // Asked for twice because each call covers one message: the first for the running download,
    // the second for the one started while downloads are still barred.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("The download was aborted"));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("The download was aborted"));
    UrlHandler::abort_downloads();
    QVERIFY(QTest::qWaitFor([&running] { return running.finished; }, 20000));
    QCOMPARE(running.error.kind(), QStringLiteral("UpdateError"));

    // Until allowed again, a new download fails at once without a connection.
    m_server->answer("/file.txt", 200, "1.0.0");
    // The route above would answer with success, so an unchanged count shows that the download was
    // refused before it connected.
    const int connections = m_server->connections;
    QCOMPARE(fetch(m_server->url("/file.txt")).error.kind(), QStringLiteral("UpdateError"));
    QCOMPARE(m_server->connections, connections);
    // The bar holds for the process, not for one download. Left in place, it would make the tests
    // after this one fail.
    UrlHandler::allow_downloads();
    QCOMPARE(fetch(m_server->url("/file.txt")).data, QByteArray("1.0.0"));
}

void TestUrlHandler::validateUrl_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outcome");

    // The last column is either "true" or the error's kind and message joined by a colon, the form
    // in which validateUrl() collects its result.
    QTest::newRow("found") << "/ok.txt" << 200 << "true";
    QTest::newRow("not found") << "/missing.txt" << 404 << "FileNotFoundError: File not found.";
    QTest::newRow("redirect") << "/moved.txt" << 301 << "FileNotFoundError: File not found.";
    // 204 is a success to HTTP, but the check accepts it neither as found nor as missing.
    QTest::newRow("other success") << "/empty.txt" << 204
                                   << "ConnectionError: Error connecting to server, please try again later";
    // The address is an https one with "file:" inside its path. The server would answer 200, so
    // the refusal has to come from the address alone.
    QTest::newRow("file: anywhere") << "/file:/etc/passwd" << 200
                                    << "InvalidUrlError: Invalid URL location, please reinstall the software "
                                       "and try again.";
}

void TestUrlHandler::validateUrl() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, outcome);
    m_server->answer(path.toUtf8(), status, "");
    const int connections = m_server->connections;
    // Only the 404 and 301 rows log an HTTP error. Expecting the message in the others would fail
    // them, because an expected message has to come.
    if (status >= 300)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("HTTP Error"));
    if (outcome == QLatin1String("true"))
        QTest::ignoreMessage(QtInfoMsg, "File found");

    // validate_url blocks; run it beside the server's event loop.
    QString result;
    bool done = false;
    // The address is worked out here and copied into the lambda, so the pool's thread does not
    // touch the server object.
    auto *worker = new Worker([url = m_server->url(path)] { return UrlHandler::validate_url(url); });
    QObject::connect(worker->workerSignals(), &WorkerSignals::result, worker->workerSignals(),
                     [&result](const QVariant &value) { result = value.toBool() ? "true" : "false"; });
    QObject::connect(worker->workerSignals(), &WorkerSignals::error, worker->workerSignals(),
                     [&result](const ErrorRecord &error) { result = error.kind() + ": " + error.message(); });
    QObject::connect(worker->workerSignals(), &WorkerSignals::finished, worker->workerSignals(),
                     [&done] { done = true; });
    QThreadPool::globalInstance()->start(worker);
    QVERIFY(QTest::qWaitFor([&done] { return done; }, 30000));
    QCOMPARE(result, outcome);
    if (outcome.startsWith("InvalidUrlError")) {
        // As in httpIsNeverFetched(), a late connection gets the chance to be counted before the
        // count is compared.
        QTest::qWait(50);
        QCOMPARE(m_server->connections, connections);
    }
}

// The whole path as the main window will run it: download, verdict, status-bar text.
void TestUrlHandler::checkReachesStatusBar() {
    StatusBar bar;
    m_server->answer("/newer.txt", 200, utf16("v1.2.0\n", QStringConverter::Utf16LE, true));
    m_server->answer("/garbage.txt", 200, "<html>");

    bar.startUpdateCheck();
    const Outcome newer = fetch(m_server->url("/newer.txt"));
    QVERIFY(newer.finished);
    // Judged against the program's real version, unlike in verdict(): the test needs that version
    // to be below 1.2.0.
    const auto verdict = UrlHandler::judge_version_file(newer.data, software_metadata::version());
    QCOMPARE(int(verdict.kind), int(UrlHandler::UpdateVerdict::Kind::Available));
    bar.updateAvailable(verdict.version);
    QVERIFY(bar.update_label->text().contains(">Version 1.2.0 available</a>"));
    // The label holds HTML, so the address stands in it in escaped form.
    QVERIFY(bar.update_label->text().contains(Defaults::DOWNLOAD_PAGE.toHtmlEscaped()));

    const Outcome garbage = fetch(m_server->url("/garbage.txt"));
    QVERIFY(garbage.finished);
    // The downloader does not look at the content: six bytes of HTML arrive as a success, and only
    // the verdict calls them an error.
    QVERIFY(garbage.error.isNull());
    QCOMPARE(garbage.data, QByteArray("<html>"));
    QCOMPARE(int(UrlHandler::judge_version_file(garbage.data, software_metadata::version()).kind),
             int(UrlHandler::UpdateVerdict::Kind::Error));
}

QTEST_MAIN(TestUrlHandler)
#include "tst_UrlHandler.moc"
