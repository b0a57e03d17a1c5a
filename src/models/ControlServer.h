#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <cmath>
#include <map>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QTimer;
class StageSession;

// The control socket: scripts on this computer drive the session over a Unix-domain socket, one
// JSON object per line each way (docs/CONTROL_PROTOCOL.md). Many clients may read; one at a time
// holds control and may change the stage. Whatever a client sends, the run goes on: a bad line gets
// an error answer, a line too long, a client that stops reading its answers or one too many is
// closed.
//
// Lives on the session's thread (the user-interface or the runner's main thread).
class ControlServer : public QObject {
    Q_OBJECT
  public:
    static constexpr int PROTOCOL_VERSION = 1;
    static constexpr qint64 MAX_LINE = 64 * 1024;
    // A client whose unread answers pass this is closed: its queue cannot grow without bound.
    static constexpr qint64 MAX_QUEUED = 1024 * 1024;
    static constexpr int MAX_CLIENTS = 64;
    // The longest `wait`, as the longest program.
    static constexpr double MAX_WAIT = 365.0 * 86400.0;

    // Who the stage is, for `hello` and the socket's name.
    struct Stage {
        QString product_id;
        qint64 serial_no = 0;
        QString port;
    };

    // Follows the session's reports from here on: made before the session starts, it knows the
    // stage's settings from the first reads.
    explicit ControlServer(StageSession *session, QObject *parent = nullptr);
    // Closes every client and removes the socket.
    ~ControlServer() override;

    // `$XDG_RUNTIME_DIR/quorvane`; empty when XDG_RUNTIME_DIR is not set.
    static QString socketFolder();
    // Why `folder` may not hold the socket (someone else's, open to others, not a folder); empty
    // when it may. Makes it, mode 0700, when it is missing.
    static QString folderProblem(const QString &folder);

    // Listens on `{folder}/{serial}.sock` for `stage`. False, with errorString(), when the folder is refused,
    // another run serves this stage already, or the socket cannot be made.
    bool listen(const QString &folder, const Stage &stage);
    // Answers what is pending with an error, closes every client and removes the socket.
    void close();
    bool isListening() const;
    QString socketPath() const { return m_path; }
    QString errorString() const { return m_error; }
    int clientCount() const { return int(m_clients.size()); }

  signals:
    // A client asked for the driver to be switched on: the report that follows may still show
    // a fault the switch-on clears.
    void enableRequested();

  private:
    struct Client;
    struct Wait {
        QJsonValue id;
        double band = 0.0;
        double hold = 0.0;
        QElapsedTimer since;  // invalid while outside the band
        QElapsedTimer started;
        QTimer *timeout = nullptr;
    };

    void _accept();
    void _read(QLocalSocket *socket);
    void _handle(Client &client, const QByteArray &line);
    QJsonObject _answer(Client &client, const QString &request, const QJsonObject &message);
    QJsonObject _hello() const;
    QJsonObject _state(const Client &client) const;
    QJsonObject _set(Client &client, const QJsonObject &message);
    QJsonObject _wait(Client &client, const QJsonObject &message);
    void _checkWaits();
    void _endWait(Client &client, const QJsonObject &answer);
    void _send(Client &client, const QJsonObject &answer);
    void _drop(QLocalSocket *socket, const QString &why);
    QString _holder() const;
    Client *_find(QLocalSocket *socket);

    StageSession *m_session;
    Stage m_stage;
    QLocalServer *m_server = nullptr;
    QString m_path;
    QString m_error;
    std::map<QLocalSocket *, std::unique_ptr<Client>> m_clients;
    QLocalSocket *m_controller = nullptr;

    // The stage as last reported.
    double m_temperature = std::nan("");
    double m_setpoint = std::nan("");
    double m_margin = std::nan("");
    double m_rampTime = std::nan("");
    int m_fanSpeed = 0;
    int m_status = 0;
    int m_fault = 0;
    bool m_enabled = false;
    QElapsedTimer m_lastReading;
};
