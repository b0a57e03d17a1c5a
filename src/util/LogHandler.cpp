/*
 * Writes the program's own Qt log records to a file kept near a size limit and hands other
 * categories to the handler that was there before. Installing sets two hooks: a filter that
 * decides which levels are produced, and a message handler that formats, writes and flushes each
 * record. The handler uses the file and limit under one mutex, since records may come from several
 * threads. Past the limit the file is moved aside and a new one begun.
 */
#include "util/LogHandler.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace {

QMutex g_mutex;
QFile *g_file = nullptr;
QString g_path;
QString g_errorString;
qint64 g_maxBytes = LogHandler::MAX_LOG_BYTES;
// Atomic because the filter reads it without taking the mutex.
std::atomic<bool> g_debug{false};
QtMessageHandler g_previousHandler = nullptr;
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;
bool g_installed = false;

// Matches "root" exactly but "src" as a prefix, so "src.util.LogHandler" is own and "default" is
// not.
bool isOwnCategory(const char *name) {
    return qstrcmp(name, "root") == 0 || qstrncmp(name, "src", 3) == 0;
}

const char *levelName(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return "DEBUG";
        case QtInfoMsg:
            return "INFO";
        case QtWarningMsg:
            return "WARNING";
        case QtCriticalMsg:
            return "ERROR";
        case QtFatalMsg:
            return "CRITICAL";
    }
    return "INFO";
}

void categoryFilter(QLoggingCategory *category) {
    // The earlier filter runs first, so for own categories the levels set below win.
    if (g_previousFilter)
        g_previousFilter(category);
    if (isOwnCategory(category->categoryName())) {
        category->setEnabled(QtDebugMsg, g_debug.load());
        category->setEnabled(QtInfoMsg, true);
        category->setEnabled(QtWarningMsg, true);
        category->setEnabled(QtCriticalMsg, true);
    }
}

QString formatRecord(const char *category, QtMsgType type, const QString &message) {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz")) +
           QStringLiteral(" - ") + QLatin1String(category) + QStringLiteral(" - ") +
           QLatin1String(levelName(type)) + QStringLiteral(" - ") + message + QLatin1Char('\n');
}

// Opens the log file anew, empty; on failure the records that follow are dropped.
void openFile() {
    g_file = new QFile(g_path);
    if (!g_file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        g_errorString = g_file->errorString();
        delete g_file;
        g_file = nullptr;
    }
}

// Called with the mutex held, between records, so no record is split across the two files.
void rotate() {
    const QString rotated = LogHandler::rotatedPath(g_path);
    // Deleting the object closes the file, which Windows needs before a rename.
    delete g_file;
    g_file = nullptr;
    // QFile::rename does not overwrite, so the part from an earlier rotation would block the move.
    QFile::remove(rotated);
    // Should the rename fail, the file is started again empty: the limit holds either way.
    const bool moved = QFile::rename(g_path, rotated);
    openFile();
    if (g_file) {
        const QString note = moved ? QStringLiteral("Log file passed %1 bytes; earlier records are in %2")
                                         .arg(g_maxBytes)
                                         .arg(rotated)
                                   : QStringLiteral(
                                         "Log file passed %1 bytes and could not be moved to %2; "
                                         "earlier records are lost")
                                         .arg(g_maxBytes)
                                         .arg(rotated);
        // Written straight to the file: a qInfo() here would re-enter messageHandler and deadlock
        // on the mutex already held.
        g_file->write(formatRecord("src.util.LogHandler", QtInfoMsg, note).toLocal8Bit());
        g_file->flush();
    }
}

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    const char *category = context.category ? context.category : "default";
    if (!isOwnCategory(category)) {
        if (g_previousHandler)
            g_previousHandler(type, context, message);
        return;
    }
    QMutexLocker lock(&g_mutex);
    if (!g_file)
        return;
    // The stamp is taken under the lock so file order and time order agree across threads.
    g_file->write(formatRecord(category, type, message).toLocal8Bit());
    g_file->flush();
    // Checked after the write, so a record stays whole: with a limit of 1000, a 60-byte record
    // starting at 990 ends at 1050, then the file is moved.
    if (g_file->pos() > g_maxBytes)
        rotate();
}

}  // namespace

bool LogHandler::install(const QString &path, bool debug, qint64 maxBytes) {
    bool opened = true;
    {
        QMutexLocker lock(&g_mutex);
        delete g_file;
        g_file = nullptr;
        g_path = path;
        g_maxBytes = maxBytes;
        g_errorString.clear();
        // The previous run's records go, the moved part with the rest.
        QFile::remove(rotatedPath(path));
        openFile();
        opened = g_file != nullptr;
    }
    // Set before the filter goes in, because installFilter runs it at once over the categories
    // already registered.
    g_debug = debug;
    // Hooking twice would save messageHandler as its own predecessor, and records of other
    // categories would recurse without end.
    if (!g_installed) {
        g_previousHandler = qInstallMessageHandler(messageHandler);
        g_previousFilter = QLoggingCategory::installFilter(categoryFilter);
        g_installed = true;
    } else {
        setDebugEnabled(debug);
    }
    // On false the hooks stay in place, and own records are dropped until a later install opens a
    // file.
    return opened;
}

QString LogHandler::rotatedPath(const QString &path) {
    return path + QStringLiteral(".1");
}

QString LogHandler::errorString() {
    QMutexLocker lock(&g_mutex);
    return g_errorString;
}

void LogHandler::setDebugEnabled(bool enabled) {
    g_debug = enabled;
    // Re-running the rules makes Qt call the filter again for every registered category.
    QLoggingCategory::setFilterRules(QString());
}

bool LogHandler::isDebugEnabled() {
    return g_debug.load();
}

void LogHandler::uninstall() {
    // The hooks come off before the file closes; a thread still inside messageHandler finds an
    // open file or null under the mutex.
    if (g_installed) {
        qInstallMessageHandler(g_previousHandler);
        QLoggingCategory::installFilter(g_previousFilter);
        g_installed = false;
    }
    QMutexLocker lock(&g_mutex);
    delete g_file;
    g_file = nullptr;
}

QString LogHandler::path() {
    return g_path;
}
