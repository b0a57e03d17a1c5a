// Time from process start to the main window shown, with no stage attached.
// The program writes "Configuration loaded" right after showing its window; the log's
// millisecond stamps and the wall clock at launch give the interval.
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 15;
    // Another build of the program may be given, to compare two under the same load.
    const QString binary = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(QUORVANE_BINARY);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir dir;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        if (!env.contains("QT_QPA_PLATFORM"))
            env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        const QDateTime launched = QDateTime::currentDateTime();
        process.start(binary, {});
        const QString logPath = dir.filePath("Halvex Quorvane.log");
        QElapsedTimer timeout;
        timeout.start();
        QString shownStamp;
        static const QRegularExpression line("^(\\S+ \\S+) - src.MainWindow - INFO - Configuration loaded$",
                                             QRegularExpression::MultilineOption);
        while (timeout.elapsed() < 30000) {
            QFile file(logPath);
            if (file.open(QIODevice::ReadOnly)) {
                const auto match = line.match(QString::fromLocal8Bit(file.readAll()));
                if (match.hasMatch()) {
                    shownStamp = match.captured(1);
                    break;
                }
            }
            QThread::msleep(5);
        }
        process.kill();
        process.waitForFinished();
        if (shownStamp.isEmpty()) {
            std::fprintf(stderr, "run %d: the window was not shown within 30 s\n", i);
            return 1;
        }
        const QDateTime shown = QDateTime::fromString(shownStamp, "yyyy-MM-dd HH:mm:ss,zzz");
        times.push_back(launched.msecsTo(shown) / 1000.0);
    }
    std::sort(times.begin(), times.end());
    std::printf("startup_to_window_median %.3f s\n", times[times.size() / 2]);
    std::printf("startup_to_window_min %.3f s\n", times.front());
    std::printf("startup_to_window_max %.3f s\n", times.back());
    return 0;
}
