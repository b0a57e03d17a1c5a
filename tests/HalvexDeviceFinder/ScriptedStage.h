#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

// A stand-in instrument on a pseudo-terminal that answers each framed command ("<word?>") with
// a fixed reply line, or stays silent for commands it has no reply for. It records every
// command it receives, so a test can tell whether a port was probed at all.
class ScriptedStage {
  public:
    explicit ScriptedStage(QMap<QByteArray, QByteArray> replies);
    ~ScriptedStage();
    ScriptedStage(const ScriptedStage &) = delete;
    ScriptedStage &operator=(const ScriptedStage &) = delete;

    // The device name to open, e.g. "/dev/pts/7".
    QString portName() const { return m_portName; }
    QList<QByteArray> commands() const;

    // The replies of a well-behaved stage with the given identity.
    static QMap<QByteArray, QByteArray> identity(const QByteArray &product, const QByteArray &serial,
                                                 const QByteArray &firmware);

  private:
    void serve();

    QMap<QByteArray, QByteArray> m_replies;
    int m_master = -1;
    int m_slave = -1;
    QString m_portName;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QList<QByteArray> m_commands;
    std::thread m_thread;
};
