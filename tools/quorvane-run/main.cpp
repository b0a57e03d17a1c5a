#include "RunCommandLine.h"
#include "StageRunner.h"
#include "software_metadata.h"
#include "util/Defaults.h"
#include "util/LogHandler.h"
#include "util/UnixSignalWatcher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <memory>

#include <signal.h>

namespace {

// Run logs are kept for a week after their run has ended, so the temporary folder does not fill
// with one log per `status` of a script.
void removeOldRunLogs() {
    constexpr qint64 KEEP_SECONDS = 7 * 24 * 3600;
    const QString prefix = software_metadata::PRODUCT_NAME + QStringLiteral(" run ");
    const QDir temp = QDir::temp();
    const QDateTime now = QDateTime::currentDateTime();
    for (const QFileInfo &file : temp.entryInfoList({prefix + QStringLiteral("*.log*")}, QDir::Files)) {
        bool ok = false;
        const qint64 pid = file.fileName().mid(prefix.size()).section(QLatin1Char('.'), 0, 0).toLongLong(&ok);
        if (!ok || file.lastModified().secsTo(now) < KEEP_SECONDS)
            continue;
        // A run that is still going (and logs seldom) keeps its log.
        if (pid > 0 && ::kill(pid_t(pid), 0) == 0)
            continue;
        QFile::remove(file.filePath());
    }
}

}  // namespace

int main(int argc, char *argv[]) {
    // A reader that goes away (`--json | head -1`) must not end the run: the write fails with EPIPE
    // instead, and the runner stops its output and goes on.
    std::signal(SIGPIPE, SIG_IGN);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    RunCommandLine options;
    if (const std::optional<int> exitCode = options.parse(arguments))
        return *exitCode;

    QCoreApplication app(argc, argv);
    // The window's names: the same journal folder, so its File > Recordings lists these recordings.
    QCoreApplication::setOrganizationName(software_metadata::COMPANY);
    QCoreApplication::setOrganizationDomain(Defaults::ORGANISATION_DOMAIN);
    QCoreApplication::setApplicationName(software_metadata::SOFTWARE_NAME);
    qRegisterMetaType<ErrorRecord>();

    // A log of its own for each run, named with the process id: the window's is replaced at each
    // of its starts, and a `status` beside a `record` must not empty the record's log.
    removeOldRunLogs();
    const QString logPath = QDir::temp().filePath(QStringLiteral("%1 run %2.log")
                                                      .arg(software_metadata::PRODUCT_NAME)
                                                      .arg(QCoreApplication::applicationPid()));
    if (!LogHandler::install(logPath, options.debug))
        std::fprintf(stderr, "%s: cannot write the log file %s: %s; running without a log.\n",
                     qPrintable(RunCommandLine::programName(arguments)), qPrintable(logPath),
                     qPrintable(LogHandler::errorString()));

    StageRunner runner(options);
    QObject::connect(&runner, &StageRunner::done, &app, [](int code) { QCoreApplication::exit(code); });
    std::unique_ptr<UnixSignalWatcher> watcher;
    try {
        watcher = std::make_unique<UnixSignalWatcher>();
        // SIGHUP is what a dropped SSH session sends: stopped cleanly like the other two.
        for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP})
            watcher->watch(signalNumber);
        QObject::connect(watcher.get(), &UnixSignalWatcher::unixSignal, &runner, &StageRunner::interrupt);
    } catch (const std::exception &) {
        std::fprintf(stderr,
                     "%s: cannot watch SIGINT, SIGTERM and SIGHUP; an interrupt ends the run at once.\n",
                     qPrintable(RunCommandLine::programName(arguments)));
    }
    runner.start();
    return app.exec();
}
