/*
 * Runs one command-line job inside a Qt event loop. The arguments are parsed first, and the
 * resulting options configure both the log and the runner. The runner then reports back through
 * its done signal, whose code ends the loop and becomes the exit status. SIGINT and SIGTERM reach
 * the runner as a signal too.
 */
#include "RunCommandLine.h"
#include "StageRunner.h"
#include "software_metadata.h"
#include "util/Defaults.h"
#include "util/LogHandler.h"
#include "util/UnixSignalWatcher.h"

#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>
#include <memory>

int main(int argc, char *argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    RunCommandLine options;
    // A value means the process is finished already and ends with that code, before any
    // application object or log file exists; an empty optional means carry on.
    if (const std::optional<int> exitCode = options.parse(arguments))
        return *exitCode;

    QCoreApplication app(argc, argv);
    // The window's names: the same journal folder, so its File > Recordings lists these recordings.
    QCoreApplication::setOrganizationName(software_metadata::COMPANY);
    QCoreApplication::setOrganizationDomain(Defaults::ORGANISATION_DOMAIN);
    QCoreApplication::setApplicationName(software_metadata::SOFTWARE_NAME);
    // Registration lets an ErrorRecord be carried as an argument through queued signal
    // connections.
    qRegisterMetaType<ErrorRecord>();

    // A log of its own: the window's is replaced at each of its starts and may be in use.
    const QString logPath =
        QDir::temp().filePath(software_metadata::PRODUCT_NAME + QStringLiteral(" run.log"));
    if (!LogHandler::install(logPath, options.debug))
        std::fprintf(stderr, "%s: cannot write the log file %s: %s; running without a log.\n",
                     qPrintable(RunCommandLine::programName(arguments)), qPrintable(logPath),
                     qPrintable(LogHandler::errorString()));

    StageRunner runner(options);
    QObject::connect(&runner, &StageRunner::done, &app, [](int code) { QCoreApplication::exit(code); });
    // Declared outside the try block so that it lives on through exec(), and after the runner so
    // that it is destroyed first.
    std::unique_ptr<UnixSignalWatcher> watcher;
    try {
        watcher = std::make_unique<UnixSignalWatcher>();
        for (const int signalNumber : {SIGINT, SIGTERM})
            watcher->watch(signalNumber);
        QObject::connect(watcher.get(), &UnixSignalWatcher::unixSignal, &runner, &StageRunner::interrupt);
    } catch (const std::exception &) {
        std::fprintf(stderr, "%s: cannot watch SIGINT and SIGTERM; an interrupt ends the run at once.\n",
                     qPrintable(RunCommandLine::programName(arguments)));
    }
    runner.start();
    return app.exec();
}
