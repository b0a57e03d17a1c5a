#include "util/UrlHandler.h"

#include "Foundation/ErrorRecord.h"
#include "VersionString/InvalidVersion.h"
#include "util/LoggingFunctions.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QStringDecoder>
#include <QTimer>

#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcUrlHandler, "src.util.UrlHandler")

const QString CONNECTION_FAILED = QStringLiteral("Error connecting to server, please try again later");

// The proxy the desktop is set up with, for this program's requests only. Loopback never goes
// through a proxy, and asking the system (libproxy) about it can stall the thread for a minute.
class SystemProxyFactory : public QNetworkProxyFactory {
  public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override {
        // A host name gives a null QHostAddress, which is not loopback, so "localhost" needs its
        // own comparison beside addresses such as 127.0.0.1.
        if (QHostAddress(query.peerHostName()).isLoopback() ||
            query.peerHostName() == QLatin1String("localhost"))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return systemProxyForQuery(query);
    }
};

// Requests in flight, so closing the program can abort them from the user-interface thread.
QMutex g_requestsMutex;
// The pointers are borrowed: httpGet owns each reply and takes it out under the mutex before
// deleting it.
QSet<QNetworkReply *> g_requests;
// Guarded by the same mutex. It stays set after an abort, so a request that starts later is
// refused too.
bool g_downloadsClosed = false;

// The status and the failure are independent: a 404 has a status and no failure, a body cut off
// after a 200 has both, and a refused address has only the failure.
struct Answer {
    // 0 when no HTTP answer arrived.
    int status = 0;
    QString reason;
    QByteArray body;
    // Set when the transfer failed before or while the body arrived.
    std::exception_ptr failure;
};

bool isHttps(const QUrl &url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

// The one path every web request of the program takes.
Answer httpGet(const QUrl &url, int timeoutSeconds) {
    Answer answer;
    if (!isHttps(url)) {
        answer.failure = std::make_exception_ptr(InvalidUrlError(
            QStringLiteral("Only HTTPS addresses are fetched: %1").arg(url.toDisplayString())));
        return answer;
    }

    QNetworkAccessManager manager;
    manager.setProxyFactory(new SystemProxyFactory);
    manager.setAutoDeleteReplies(false);
    QNetworkRequest request(url);
    // A redirect is answered as an error of its status; its target is never fetched.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Uncompressed, so the announced length is the length of what arrives and a cut-off file is
    // always seen as one: a compressed file cut short decompresses to a shorter version.
    request.setRawHeader("Accept-Encoding", "identity");

    QEventLoop loop;
    // For the whole download: a server that sends a byte now and then must not hold the check for ever.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setInterval(timeoutSeconds * 1000);
    bool timedOut = false;
    bool tooLarge = false;

    QNetworkReply *reply = nullptr;
    {
        QMutexLocker lock(&g_requestsMutex);
        if (g_downloadsClosed) {
            answer.failure =
                std::make_exception_ptr(ConnectionError(QStringLiteral("The download was aborted")));
            return answer;
        }
        reply = manager.get(request);
        g_requests.insert(reply);
    }
    std::unique_ptr<QNetworkReply> owner(reply);

    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (tooLarge)
            return;
        answer.body += reply->readAll();
        if (answer.body.size() > UrlHandler::MAX_BODY_BYTES) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start();
    if (!reply->isFinished())
        loop.exec();
    {
        QMutexLocker lock(&g_requestsMutex);
        g_requests.remove(reply);
    }
    if (!tooLarge && reply->isOpen())
        answer.body += reply->readAll();

    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    if (tooLarge) {
        answer.failure = std::make_exception_ptr(
            ValueError(QStringLiteral("The answer is larger than %1 bytes").arg(UrlHandler::MAX_BODY_BYTES)));
    } else if (timedOut) {
        answer.failure = std::make_exception_ptr(TimeoutError(
            QStringLiteral("No complete answer from %1 within %2 s").arg(url.host()).arg(timeoutSeconds)));
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        answer.failure = std::make_exception_ptr(ConnectionError(QStringLiteral("The download was aborted")));
    } else if (reply->error() != QNetworkReply::NoError && (answer.status == 0 || isSuccess(answer.status))) {
        // After a success status an error means the body was cut off: what arrived is not the file.
        answer.failure = std::make_exception_ptr(ConnectionError(reply->errorString()));
    } else if (isSuccess(answer.status)) {
        // A connection that ends cleanly but early is no better. Nothing is decompressed (the
        // request asks for none), so the length holds whatever the answer says its encoding is.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && answer.body.size() < length.toLongLong()) {
            answer.failure = std::make_exception_ptr(
                ConnectionError(QStringLiteral("The answer ended after %1 of its %2 bytes")
                                    .arg(answer.body.size())
                                    .arg(length.toLongLong())));
        }
    }
    return answer;
}

std::exception_ptr statusError(const Answer &answer) {
    return std::make_exception_ptr(
        ConnectionError(QStringLiteral("HTTP Error %1: %2").arg(answer.status).arg(answer.reason)));
}

// Strict decoders: Qt's own accept odd byte counts and lone surrogates without complaint.
std::optional<QString> decodeUtf16(const QByteArray &bytes, bool bigEndian) {
    // UTF-16 units are two bytes each, so an odd count cannot be whole text.
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        // The bytes 31 00 give 0x0031, the digit 1, in little-endian order and 0x3100 in
        // big-endian order.
        text.append(QChar(bigEndian ? (first << 8 | second) : (second << 8 | first)));
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate followed by a low one is a valid pair and is skipped whole; a surrogate
        // met in any other position makes the text invalid.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return std::nullopt;
    }
    return text;
}

std::optional<QString> decodeUtf8(const QByteArray &bytes) {
    // Stateless makes a sequence cut off at the end an error; otherwise the decoder would hold it
    // back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Takes the decoders' result as it is, so failed decoding and text that is no version both come
// out as nullopt and the caller can try another encoding. "v1-2-3" with a trailing line break is
// read as "1.2.3".
std::optional<Version> parseVersion(const std::optional<QString> &decoded) {
    if (!decoded)
        return std::nullopt;
    QString text = decoded->trimmed();
    text.replace(QLatin1Char('-'), QLatin1Char('.'));
    while (text.startsWith(QLatin1Char('v')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char('v')))
        text.chop(1);
    try {
        return Version(text);
    } catch (const InvalidVersion &) {
        return std::nullopt;
    }
}

}  // namespace

UpdateError::UpdateError(std::exception_ptr cause)
    : Error(QStringLiteral("Error downloading file, please try again later"), std::move(cause)) {}

namespace UrlHandler {

QByteArray download_file_data(const QString &url, int timeout) {
    return _download_file_data(url, timeout);
}

QByteArray _download_file_data(const QString &url, int timeout) {
    Answer answer = httpGet(QUrl(url), timeout);
    std::exception_ptr cause = answer.failure;
    // A failure from the transfer takes precedence; the status becomes the cause only when the
    // transfer itself went through.
    if (!cause && !isSuccess(answer.status))
        cause = statusError(answer);
    if (cause) {
        log_traceback(lcUrlHandler(), ErrorRecord(cause));
        throw UpdateError(cause);
    }
    return answer.body;
}

Version decode_version(const QByteArray &data) {
    std::optional<Version> version;
    if (data.startsWith("\xFF\xFE")) {
        version = parseVersion(decodeUtf16(data.mid(2), false));
    } else if (data.startsWith("\xFE\xFF")) {
        version = parseVersion(decodeUtf16(data.mid(2), true));
    } else if (data.startsWith("\xEF\xBB\xBF")) {
        version = parseVersion(decodeUtf8(data.mid(3)));
    } else {
        // UTF-8 text of even length also decodes as UTF-16: "1.23" turns into the two characters
        // 0x2E31 and 0x3332. Those are no version, so the UTF-8 attempt follows. "1.2.3" has five
        // bytes and fails the UTF-16 length test at once.
        version = parseVersion(decodeUtf16(data, false));
        if (!version)
            version = parseVersion(decodeUtf8(data));
    }
    if (!version)
        throw InvalidVersion(QStringLiteral("The version file holds no version (%1 bytes)").arg(data.size()));
    return *version;
}

UpdateVerdict judge_version_file(const QByteArray &data, const Version &running) {
    try {
        const Version found = decode_version(data);
        const QString text = found.toString();
        // With 1.2 running, 1.3 is offered, while 1.2 itself, 1.1 and 1.3b1 all give NoUpdate.
        if (found > running && !text.contains(QLatin1Char('b')))
            return {UpdateVerdict::Kind::Available, text};
        return {UpdateVerdict::Kind::NoUpdate, {}};
    } catch (const InvalidVersion &) {
        return {UpdateVerdict::Kind::Error, {}};
    }
}

bool is_fetchable(const QString &url) {
    return isHttps(QUrl(url));
}

bool validate_url(const QString &url) {
    const QUrl address(url);
    // The text "file:" is refused anywhere in the address, even inside the query of an HTTPS one.
    if (url.contains(QLatin1String("file:")) || !isHttps(address))
        throw InvalidUrlError(
            QStringLiteral("Invalid URL location, please reinstall the software and try again."));
    Answer answer = httpGet(address, 10);
    // No status means no HTTP answer came: a connection error, an abort or a time-out before the
    // headers. From here on the status alone decides, and answer.failure is no longer looked at.
    if (answer.status == 0)
        throw ConnectionError(CONNECTION_FAILED, answer.failure);
    if (!isSuccess(answer.status)) {
        const std::exception_ptr cause = statusError(answer);
        log_traceback(lcUrlHandler(), ErrorRecord(cause));
        throw FileNotFoundError(QStringLiteral("File not found."), cause);
    }
    // Other success codes, such as 204, are reported as a connection failure.
    if (answer.status != 200)
        throw ConnectionError(CONNECTION_FAILED);
    log_message(lcUrlHandler(), QStringLiteral("File found"));
    return true;
}

void abort_downloads() {
    QMutexLocker lock(&g_requestsMutex);
    // Set under the lock that guards the set, before the running replies are told to stop. An
    // aborted request ends its own loop and reports a ConnectionError; if its reply is deleted
    // first, Qt discards the queued call.
    g_downloadsClosed = true;
    // Each reply lives on its own pool thread; the abort runs there, in the request's loop.
    for (QNetworkReply *reply : std::as_const(g_requests))
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

void allow_downloads() {
    QMutexLocker lock(&g_requestsMutex);
    // Affects new requests only; those already aborted are not started again.
    g_downloadsClosed = false;
}

bool open_in_browser(const QUrl &url, const QLoggingCategory &logger) {
    if (QDesktopServices::openUrl(url))
        return true;
    log_message(logger, QStringLiteral("Could not open %1 in a web browser").arg(url.toDisplayString()));
    return false;
}

}  // namespace UrlHandler
