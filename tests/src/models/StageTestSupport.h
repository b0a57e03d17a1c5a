#pragma once

// Small helpers shared by the stage and control-loop tests: the log file and open-port checks.

#include "util/LogHandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

// Installs the program's log handler on a fresh file for the lifetime of the object.
class LogCapture {
  public:
    explicit LogCapture(bool debug = true) : m_path(m_dir.filePath(QStringLiteral("test.log"))) {
        LogHandler::install(m_path, debug);
    }
    ~LogCapture() { LogHandler::uninstall(); }

    // What was written since the last mark().
    QString text() const {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return QString();
        file.seek(m_mark);
        return QString::fromLocal8Bit(file.readAll());
    }

    void mark() { m_mark = QFileInfo(m_path).size(); }

    // Records (not lines: a report spans many lines) of one logger at one level.
    int count(const QString &logger, const QString &level) const {
        const QString marker = QStringLiteral(" - %1 - %2 - ").arg(logger, level);
        return int(text().count(marker));
    }

  private:
    QTemporaryDir m_dir;
    QString m_path;
    qint64 m_mark = 0;
};

// How many of this process's file descriptors refer to the given device path.
inline int openDescriptors(const QString &devicePath) {
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &entry : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        if (QFileInfo(fds.filePath(entry)).symLinkTarget() == devicePath)
            ++count;
    }
    return count;
}
