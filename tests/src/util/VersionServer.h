#pragma once

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/socket.h>

#include <utility>

// Test fixtures for the update check, shared by the tests that serve a version file.

// A loopback web server for the version file: answers each path with a canned raw answer,
// keeps silent for unknown paths, and records what was asked for.
class VersionServer : public QObject {
  public:
    // Without a certificate: plain TCP that accepts and never says a word.
    explicit VersionServer(const QSslCertificate &certificate = QSslCertificate(),
                           const QSslKey &key = QSslKey()) {
        if (certificate.isNull()) {
            m_server = new QTcpServer(this);
        } else {
            auto *ssl = new QSslServer(this);
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(certificate);
            configuration.setPrivateKey(key);
            ssl->setSslConfiguration(configuration);
            m_server = ssl;
        }
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &VersionServer::accept);
        m_server->listen(QHostAddress::LocalHost);
    }

    QString url(const QString &path, const QString &scheme = QStringLiteral("https")) const {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_server->serverPort()).arg(path);
    }

    void answer(const QByteArray &path, int status, const QByteArray &body, const QByteArray &headers = {}) {
        m_routes[path] = QByteArray("HTTP/1.1 ") + QByteArray::number(status) + " Status\r\n" + headers +
                         "Content-Length: " + QByteArray::number(body.size()) +
                         "\r\nConnection: close\r\n\r\n" + body;
        m_endings.remove(path);
    }

    // How a cut-off answer ends after its last byte.
    enum class Ending {
        Close,  // TLS close_notify, then the TCP close: an orderly end
        Drop,   // the TCP close alone, as when the server goes away
        Reset,  // a TCP reset, a moment later
    };

    // A success whose head announces `declaredLength` bytes but whose body is `sent` alone.
    void answerCut(const QByteArray &path, const QByteArray &sent, qsizetype declaredLength, Ending ending,
                   const QByteArray &headers = {}) {
        m_routes[path] = QByteArray("HTTP/1.1 200 OK\r\n") + headers +
                         "Content-Length: " + QByteArray::number(declaredLength) + "\r\n\r\n" + sent;
        m_endings[path] = ending;
    }

    // A success whose body follows its head one byte every `intervalMs`, then an orderly close.
    void answerDripped(const QByteArray &path, const QByteArray &body, int intervalMs) {
        m_routes[path] = QByteArray("HTTP/1.1 200 OK\r\nContent-Length: ") + QByteArray::number(body.size()) +
                         "\r\nConnection: close\r\n\r\n";
        m_endings.remove(path);
        m_drips[path] = {body, intervalMs};
    }

    int connections = 0;
    QList<QByteArray> requested;

  private:
    void accept() {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            ++connections;
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            read(socket);
        }
    }

    void read(QTcpSocket *socket) {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QByteArray path = buffer.split(' ').value(1);
        buffer.clear();
        requested << path;
        if (m_routes.contains(path))
            socket->write(m_routes[path]);
        if (m_endings.contains(path))
            end(socket, m_endings[path]);
        if (m_drips.contains(path))
            drip(socket, m_drips[path].first, m_drips[path].second);
    }

    void drip(QTcpSocket *socket, const QByteArray &body, int intervalMs) {
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent = qsizetype(0)]() mutable {
            if (sent < body.size()) {
                socket->write(body.mid(sent++, 1));
                return;
            }
            timer->stop();
            socket->disconnectFromHost();
        });
        timer->start(intervalMs);
    }

    void end(QTcpSocket *socket, Ending ending) {
        socket->flush();
        switch (ending) {
            case Ending::Close:
                socket->disconnectFromHost();
                break;
            case Ending::Drop:
                // Past the TLS layer, so no close_notify is sent.
                QTimer::singleShot(100, socket,
                                   [socket] { ::shutdown(int(socket->socketDescriptor()), SHUT_RDWR); });
                break;
            case Ending::Reset:
                // Late enough for the head and the body's start to reach the client first.
                QTimer::singleShot(100, socket, [socket] {
                    const linger immediately{1, 0};
                    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediately,
                                 sizeof immediately);
                    socket->abort();
                });
                break;
        }
    }

    QTcpServer *m_server;
    QHash<QByteArray, QByteArray> m_routes;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QByteArray, Ending> m_endings;
    QHash<QByteArray, std::pair<QByteArray, int>> m_drips;
};

// A certificate for 127.0.0.1 made now by openssl, and its key; both null when that failed.
inline std::pair<QSslCertificate, QSslKey> makeTestCertificate(const QTemporaryDir &dir,
                                                               const QString &name) {
    const QString certPath = dir.filePath(name + QStringLiteral(".pem"));
    const QString keyPath = dir.filePath(name + QStringLiteral(".key"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                   "-keyout", keyPath, "-out", certPath, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return {QSslCertificate(), QSslKey()};
    QFile certFile(certPath), keyFile(keyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return {QSslCertificate(), QSslKey()};
    return {QSslCertificate(&certFile, QSsl::Pem), QSslKey(&keyFile, QSsl::Ec, QSsl::Pem)};
}
