/*
 * Carries signal numbers from a signal handler to the event loop through a non-blocking pipe.
 * watch() installs the handler and keeps the one it replaced, the handler writes one byte per
 * signal, and a socket notifier wakes _readPipe to emit them. The handler finds the pipe through a
 * global descriptor, where -1 means no watcher exists.
 */
#include "util/UnixSignalWatcher.h"

#include "Foundation/ErrorKinds.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Read by the handler, so a lock-free atomic rather than a member.
std::atomic<int> g_writeFd{-1};
// An atomic built on a lock could deadlock when the handler interrupts the thread holding it.
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void writeSignalNumber(int signalNumber) {
    // write() may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const int fd = g_writeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        // A full pipe drops the signal; enough of them are already waiting to be read.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

UnixSignalWatcher::UnixSignalWatcher(QObject *parent) : QObject(parent) {
    if (g_writeFd.load() >= 0)
        throw RuntimeError(QStringLiteral("Only one Unix signal watcher may exist at a time"));
    int fds[2];
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and _readPipe gets an
    // error instead of waiting once the pipe is empty.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw RuntimeError(QStringLiteral("Could not create the signal pipe: %1")
                               .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    m_readFd = fds[0];
    m_writeFd = fds[1];
    g_writeFd.store(m_writeFd);
    m_notifier = std::make_unique<QSocketNotifier>(m_readFd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &UnixSignalWatcher::_readPipe);
}

UnixSignalWatcher::~UnixSignalWatcher() {
    // The old handlers return before the descriptors close, so a later signal does not write into
    // a closed or reused one.
    for (const auto &[signalNumber, previous] : m_previous)
        ::sigaction(signalNumber, &previous, nullptr);
    g_writeFd.store(-1);
    m_notifier.reset();
    ::close(m_writeFd);
    ::close(m_readFd);
}

bool UnixSignalWatcher::watch(int signalNumber) {
    struct sigaction action {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    // System calls that support it resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    struct sigaction previous {};
    if (::sigaction(signalNumber, &action, &previous) != 0)
        return false;
    // Watching a signal twice must still restore the handler from before the first time.
    m_previous.try_emplace(signalNumber, previous);
    return true;
}

void UnixSignalWatcher::_readPipe() {
    unsigned char buffer[64];
    for (;;) {
        const ssize_t count = ::read(m_readFd, buffer, sizeof buffer);
        if (count <= 0) {
            if (count < 0 && errno == EINTR)
                continue;
            break;
        }
        for (ssize_t i = 0; i < count; ++i)
            emit unixSignal(buffer[i]);
    }
}
