/*
 * Answers bracketed commands on a pseudo-terminal from a background thread, while the code under
 * test opens the slave end by its name. The constructor opens both ends and sets raw mode before
 * it starts the thread, so serve() finds the descriptors ready. Commands are recorded under the
 * mutex because tests read them from another thread; the reply table needs no lock, as nothing
 * changes it once the thread runs.
 */
#include "ScriptedStage.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

ScriptedStage::ScriptedStage(QMap<QByteArray, QByteArray> replies) : m_replies(std::move(replies)) {
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        throw std::runtime_error("cannot create a pseudo-terminal");
    m_portName = QString::fromLocal8Bit(ptsname(m_master));
    // Holding the slave open keeps the master readable between the probe's opens; raw mode so
    // nothing is echoed back before the port under test sets its own mode.
    m_slave = ::open(ptsname(m_master), O_RDWR | O_NOCTTY);
    termios tio{};
    tcgetattr(m_slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(m_slave, TCSANOW, &tio);
    m_thread = std::thread([this] { serve(); });
}

ScriptedStage::~ScriptedStage() {
    m_stop = true;
    // Joined before the descriptors close, because serve() still polls and reads m_master. On an
    // idle port the 20 ms poll timeout bounds the wait for m_stop to be noticed.
    m_thread.join();
    ::close(m_slave);
    ::close(m_master);
}

QList<QByteArray> ScriptedStage::commands() const {
    std::lock_guard lock(m_mutex);
    return m_commands;
}

QMap<QByteArray, QByteArray> ScriptedStage::identity(const QByteArray &product, const QByteArray &serial,
                                                     const QByteArray &firmware) {
    return {{"<device?>", "<device " + product + ">"},
            {"<serial?>", "<serial " + serial + ">"},
            {"<firmware?>", "<firmware " + firmware + ">"}};
}

void ScriptedStage::serve() {
    QByteArray pending;
    while (!m_stop) {
        pollfd fd{m_master, POLLIN, 0};
        if (poll(&fd, 1, 20) <= 0 || !(fd.revents & POLLIN))
            continue;
        char buffer[256];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        pending.append(buffer, n);
        // Commands carry no line end: each one ends at its closing bracket.
        qsizetype end;
        // One read may bring several commands or only part of one: "<device?><ser" yields
        // "<device?>" and leaves "<ser" in pending until its bracket arrives.
        while ((end = pending.indexOf('>')) >= 0) {
            const QByteArray command = pending.left(end + 1).trimmed();
            pending.remove(0, end + 1);
            {
                // Recorded before the reply is written, so a caller that has the reply also finds
                // the command in commands().
                std::lock_guard lock(m_mutex);
                m_commands << command;
            }
            const auto reply = m_replies.constFind(command);
            if (reply != m_replies.constEnd()) {
                const QByteArray line = *reply + "\r\n";
                [[maybe_unused]] const ssize_t written = ::write(m_master, line.constData(), line.size());
            }
        }
    }
}
