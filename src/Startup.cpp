#include "Startup.h"

#include "ExceptHook.h"
#include "Foundation/ErrorRecord.h"
#include "HalvexWidgets/ColourTheme.h"
#include "IconFont/IconFont.h"
#include "MainWindow.h"
#include "QuorvaneApplication.h"
#include "software_metadata.h"
#include "util/Defaults.h"
#include "util/LogHandler.h"
#include "util/LoggingFunctions.h"
#include "util/SimulatedStagePort.h"

#include <QCommandLineParser>
#include <QGridLayout>
#include <QPixmap>
#include <QProgressBar>
#include <QSplashScreen>

#include <cstdio>
#include <memory>

Q_LOGGING_CATEGORY(lcSrc, "src")

namespace {

StartupOptions g_options;

void registerMetaTypes() {
    qRegisterMetaType<ErrorRecord>();
}

}  // namespace

namespace Startup {

const StartupOptions &options() {
    return g_options;
}

std::pair<StartupOptions, std::optional<int>> parseCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(software_metadata::PRODUCT_NAME);
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption debugOption(QStringLiteral("debug"),
                                         QStringLiteral("Run the application with debug logging."));
    const QCommandLineOption simulateOption(
        QStringLiteral("simulate"),
        QStringLiteral("Start a simulated stage on a pseudo-terminal and list it among the serial ports, "
                       "so the program can be tried without hardware."));
    parser.addOption(debugOption);
    parser.addOption(simulateOption);

    StartupOptions options;
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(parser.errorText()), qPrintable(parser.helpText()));
        return {options, 2};
    }
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return {options, 0};
    }
    options.debug = parser.isSet(debugOption);
    options.simulate = parser.isSet(simulateOption);
    return {options, std::nullopt};
}

int run(int argc, char *argv[]) {
    // Before the application object exists.
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const auto [options, exitCode] = parseCommandLine(arguments);
    if (exitCode)
        return *exitCode;
    g_options = options;

    LogHandler::install(Defaults::LOG_PATH, options.debug);
    return main(argc, argv, options);
}

QString detectTheme(const QPalette &palette) {
    return palette.color(QPalette::WindowText).lightness() < palette.color(QPalette::Window).lightness()
               ? QStringLiteral("light")
               : QStringLiteral("dark");
}

std::pair<QSplashScreen *, QProgressBar *> create_splash_screen() {
    auto *splash = new QSplashScreen(QPixmap(QStringLiteral(":/halvex-logo-tagline")));
    auto *bar = new QProgressBar(splash);
    bar->setMaximum(static_cast<int>(loadSteps().size()));
    bar->setValue(0);
    bar->setFormat(QObject::tr("Loaded %v of %m modules"));
    bar->setAlignment(Qt::AlignCenter);
    auto *layout = new QGridLayout(splash);
    layout->addWidget(bar, 0, 0, Qt::AlignBottom | Qt::AlignHCenter);
    splash->show();
    return {splash, bar};
}

const std::vector<LoadStep> &loadSteps() {
    static const std::vector<LoadStep> steps = {
        {QStringLiteral("Loading third party packages"), QStringLiteral("QCommandLineParser"), {}},
        {{}, QStringLiteral("numeric arrays"), {}},
        {{}, QStringLiteral("VersionString"), [] { (void)software_metadata::version(); }},
        {{}, QStringLiteral("QtSerialPort"), {}},
        {{}, QStringLiteral("PlotKit"), {}},
        {{}, QStringLiteral("QtCore"), {}},
        {{}, QStringLiteral("QtGui"), {}},
        {{}, QStringLiteral("QtSvgWidgets"), {}},
        {{}, QStringLiteral("QtWidgets"), {}},
        // Loads both icon fonts now rather than at the first icon the window draws.
        {{}, QStringLiteral("IconFont"), [] { IconFont::load(); }},
        {QStringLiteral("Loading Halvex packages"), QStringLiteral("HalvexDeviceFinder"), {}},
        {{}, QStringLiteral("HalvexFileFunctions"), {}},
        {{}, QStringLiteral("HalvexPlotWidgets"), {}},
        {{}, QStringLiteral("HalvexWidgets"), {}},
        {QStringLiteral("Loading local packages"), QStringLiteral("util"), registerMetaTypes},
        {{}, QStringLiteral("models"), {}},
        {{}, QStringLiteral("views"), {}},
        {{}, QStringLiteral("presenters"), {}},
    };
    return steps;
}

void loadModules(QProgressBar *bar) {
    for (const LoadStep &step : loadSteps()) {
        if (!step.group.isEmpty())
            log_message(lcSrc(), step.group);
        if (step.prepare)
            step.prepare();
        bar->setValue(bar->value() + 1);
        log_debug(lcSrc(), step.component + QStringLiteral(" loaded"));
    }
}

int main(int argc, char *argv[], const StartupOptions &options) {
    install_except_hook();

    QuorvaneApplication app(argc, argv);
    QApplication::setOrganizationName(software_metadata::COMPANY);
    QApplication::setOrganizationDomain(Defaults::ORGANISATION_DOMAIN);
    QApplication::setApplicationName(software_metadata::SOFTWARE_NAME);
    QApplication::setStyle(QStringLiteral("Fusion"));

    add_open_sans();

    if (detectTheme(QApplication::palette()) == QLatin1String("light"))
        apply_light_theme(app);
    else
        apply_dark_theme(app);

    log_message(lcSrc(), QStringLiteral("Show splash screen"));
    auto [splash, bar] = create_splash_screen();
    loadModules(bar);

    // Started before the window, whose start-up search must find it, and ended after it.
    std::unique_ptr<SimulatedStagePort> simulatedStage;
    if (options.simulate) {
        try {
            simulatedStage = std::make_unique<SimulatedStagePort>();
        } catch (...) {
            log_traceback(lcSrc(), ErrorRecord::fromCurrentException());
        }
    }

    log_message(lcSrc(), QStringLiteral("Loading main window"));
    log_debug(lcSrc(), QStringLiteral("MainWindow loaded"));
    log_message(lcSrc(), QStringLiteral("Starting main window"));
    MainWindow window;
    splash->finish(&window);
    delete splash;

    app.exec();
    return 0;
}

}  // namespace Startup
