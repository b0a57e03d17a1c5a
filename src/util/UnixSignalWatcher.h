#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <map>
#include <memory>

#include <signal.h>

// Turns Unix signals into a Qt signal on the thread that owns the watcher. The handler only
// writes the signal's number into a pipe (async-signal-safe); the rest happens in the event loop.
// One watcher may exist at a time; the handlers it replaced come back when it is destroyed.
class UnixSignalWatcher : public QObject {
    Q_OBJECT
  public:
    // Throws RuntimeError when the pipe cannot be made or another watcher exists.
    explicit UnixSignalWatcher(QObject *parent = nullptr);
    ~UnixSignalWatcher() override;

    UnixSignalWatcher(const UnixSignalWatcher &) = delete;
    UnixSignalWatcher &operator=(const UnixSignalWatcher &) = delete;

    // Delivers `signalNumber` through unixSignal from now on. False (and errno set) when the
    // handler cannot be installed.
    bool watch(int signalNumber);

  signals:
    void unixSignal(int signalNumber);

  private:
    void _readPipe();

    int m_readFd = -1;
    int m_writeFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::map<int, struct sigaction> m_previous;
};
