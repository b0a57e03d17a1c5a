#include "Startup.h"

#include "ExceptHook.h"
#include "Foundation/ErrorRecord.h"
#include "HalvexWidgets/ColourTheme.h"
#include "IconFont/IconFont.h"
#include "MainWindow.h"
#include "QuorvaneApplication.h"
#include "StageSim/SimulatedStagePort.h"
#include "software_metadata.h"
#include "software_version.h"
#include "util/Defaults.h"
#include "util/LogHandler.h"
#include "util/LoggingFunctions.h"
#include "util/Translations.h"
#include "util/UnixSignalWatcher.h"
#include "util/UrlHandler.h"
#include "util/WindowIcon.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QSplashScreen>

#include <cstdio>
#include <future>
#include <memory>
#include <thread>

#include <signal.h>

Q_LOGGING_CATEGORY(lcSrc, "src")

// Named explicitly: nothing else refers to the resource object, so a linker taking the
// application from a static library would leave the resources out.
static void initResources() {
    Q_INIT_RESOURCE(quorvane);
}

namespace {

// Every resource the program opens by name. A missing one is an ERROR in the log: without it
// the program still runs, but looks broken.
const char *const kResources[] = {
    ":/halvex-icon",
    ":/halvex-logo-tagline",
    ":/halvex-logo-blue-svg",
    ":/halvex-logo-white-svg",
    ":/halvex-logo",
    // Registered by the widget library.
    ":/HalvexWidgets/open-sans",
    ":/HalvexWidgets/open-sans-italic",
    ":/HalvexWidgets/dark-stylesheet",
    ":/HalvexWidgets/light-stylesheet",
    ":/HalvexWidgets/halvex-icon",
};

void checkResources() {
    for (const char *name : kResources) {
        if (!QFile::exists(QString::fromLatin1(name)))
            qCCritical(lcSrc).noquote()
                << QStringLiteral("Resource missing: %1").arg(QString::fromLatin1(name));
    }
}

void registerMetaTypes() {
    qRegisterMetaType<ErrorRecord>();
    checkResources();
}

}  // namespace

namespace Startup {

namespace {

// Options that QApplication reads itself; they are passed on to it untouched. Listed here so the
// parser accepts them and --help-all shows them.
struct QtOption {
    const char *name;
    const char *valueName;  // nullptr for a flag
    const char *description;
};
constexpr QtOption kQtOptions[] = {
    {"platform", "platformName[:options]",
     "QPA plugin. See QGuiApplication documentation for available options."},
    {"platformpluginpath", "path", "Path to the platform plugins."},
    {"platformtheme", "theme", "Platform theme."},
    {"plugin", "plugin", "Additional plugins to load, can be specified multiple times."},
    {"qwindowgeometry", "geometry",
     "Window geometry for the main window, using the X11-syntax, like 100x100+50+50."},
    {"geometry", "geometry", "Window geometry for the main window, using the X11-syntax (xcb only)."},
    {"qwindowicon", "icon", "Default window icon."},
    {"icon", "icon", "Default window icon (xcb only)."},
    {"qwindowtitle", "title", "Title of the first window."},
    {"title", "title", "Title of the first window (xcb only)."},
    {"reverse", nullptr, "Sets the application's layout direction to Qt::RightToLeft (debugging helper)."},
    {"session", "session", "Restores the application from an earlier session."},
    {"display", "hostname:screen_number", "Switches displays on X11."},
    {"name", "name", "Sets the application name (xcb only)."},
    {"visual", "id", "Visual to use (xcb only)."},
    {"nograb", nullptr, "Never grab the mouse or keyboard (xcb only)."},
    {"dograb", nullptr, "Grab the mouse and keyboard even under a debugger (xcb only)."},
    {"sync", nullptr, "Run in synchronous mode for debugging (xcb only)."},
    {"style", "style", "Sets the application GUI style. Possible values depend on the system configuration."},
    {"stylesheet", "stylesheet", "Sets the application styleSheet."},
    {"widgetcount", nullptr, "Prints debug message at the end about number of widgets left undestroyed."},
    {"qmljsdebugger", "value", "Activates the QML/JS debugger."},
};

QString programName(const QStringList &arguments) {
    const QString name = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
    return name.isEmpty() ? QString(software_metadata::FILE_STEM).toLower() : name;
}

// Qt's parser names the program only once an application object exists, which is too late here.
QString helpText(const QCommandLineParser &parser, const QStringList &arguments) {
    QString text = parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), programName(arguments));
    return text;
}

}  // namespace

std::pair<StartupOptions, std::optional<int>> parseCommandLine(const QStringList &arguments) {
    auto makeParser = [](QCommandLineParser &parser, bool showQtOptions) {
        parser.setApplicationDescription(software_metadata::PRODUCT_NAME);
        // Qt's own options are single-dash words ("-platform offscreen").
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(
            {QStringLiteral("debug"), QStringLiteral("Run the application with debug logging.")});
        parser.addOption(
            {QStringLiteral("simulate"),
             QStringLiteral(
                 "Start a simulated stage on a pseudo-terminal and list it among the serial ports, "
                 "so the program can be tried without hardware.")});
        // Lets a person point a simulated session's update check at a local server; a real
        // session only ever asks the maker's.
        QCommandLineOption updateUrl(
            QStringLiteral("update-url"),
            QStringLiteral("Check for updates at URL instead of the maker's server. Works only together "
                           "with --simulate. URL must be an https:// address whose certificate the "
                           "system trusts; a redirect or another scheme is refused."),
            QStringLiteral("URL"));
        parser.addOption(updateUrl);
        // The simulated stage's faults, shared with the simulator tool.
        for (const QCommandLineOption &option :
             StageFaultPlan::commandLineOptions(QStringLiteral("Needs --simulate.")))
            parser.addOption(option);
        for (const QtOption &qt : kQtOptions) {
            QCommandLineOption option(QString::fromLatin1(qt.name), QString::fromLatin1(qt.description));
            if (qt.valueName)
                option.setValueName(QString::fromLatin1(qt.valueName));
            if (!showQtOptions)
                option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
    };

    QCommandLineParser parser;
    makeParser(parser, false);
    StartupOptions options;
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(parser.errorText()),
                     qPrintable(helpText(parser, arguments)));
        return {options, 2};
    }
    if (parser.isSet(QStringLiteral("help-all"))) {
        QCommandLineParser full;
        makeParser(full, true);
        std::fputs(qPrintable(helpText(full, arguments)), stdout);
        return {options, 0};
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(helpText(parser, arguments)), stdout);
        return {options, 0};
    }
    // Qt's own form; its showVersion needs the application object, which does not exist yet.
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("%s %s\n", qPrintable(software_metadata::SOFTWARE_NAME), software_metadata::VERSION_TEXT);
        return {options, 0};
    }
    options.debug = parser.isSet(QStringLiteral("debug"));
    options.simulate = parser.isSet(QStringLiteral("simulate"));
    if (parser.isSet(QStringLiteral("update-url"))) {
        const QString url = parser.value(QStringLiteral("update-url"));
        const QString program = programName(arguments);
        if (!options.simulate) {
            std::fprintf(stderr, "%s: --update-url works only together with --simulate.\n",
                         qPrintable(program));
            return {options, 2};
        }
        if (!UrlHandler::is_fetchable(url)) {
            std::fprintf(stderr, "%s: --update-url needs an https:// address with a host, not \"%s\".\n",
                         qPrintable(program), qPrintable(url));
            return {options, 2};
        }
        options.update_url = url;
    }
    // Faults for the simulated stage: meaningless, and so refused, without it.
    if (const QStringList faults = StageFaultPlan::givenOptions(parser);
        !faults.isEmpty() && !options.simulate) {
        std::fprintf(stderr, "%s: %s %s --simulate\n", qPrintable(programName(arguments)),
                     qPrintable(faults.join(QStringLiteral(", "))), faults.size() == 1 ? "needs" : "need");
        return {options, 2};
    }
    if (QString refusal; !options.simulatorFaults.read(parser, &refusal)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(programName(arguments)), qPrintable(refusal));
        return {options, 2};
    }
    return {options, std::nullopt};
}

int run(int argc, char *argv[]) {
    // Before the application object exists.
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
    initResources();

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const auto [options, exitCode] = parseCommandLine(arguments);
    if (exitCode)
        return *exitCode;

    if (!LogHandler::install(Defaults::LOG_PATH, options.debug)) {
        // Said once, here: the program runs on, but nothing it does is recorded.
        std::fprintf(stderr, "%s: cannot write the log file %s: %s; running without a log.\n",
                     qPrintable(programName(arguments)), qPrintable(Defaults::LOG_PATH),
                     qPrintable(LogHandler::errorString()));
    }
    return main(argc, argv, options);
}

std::pair<QSplashScreen *, QProgressBar *> create_splash_screen(const QImage &picture) {
    auto *splash = new QSplashScreen(picture.isNull() ? QPixmap(QStringLiteral(":/halvex-logo-tagline"))
                                                      : QPixmap::fromImage(picture));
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
    // The bar repaints itself at every value, and most steps take microseconds: painted at most
    // once a frame (and at the first and last step), it shows the same progress for a tenth of
    // the start-up less.
    constexpr qint64 FRAME_MS = 16;
    const std::vector<LoadStep> &steps = loadSteps();
    QElapsedTimer sincePaint;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const LoadStep &step = steps[i];
        if (!step.group.isEmpty())
            log_message(lcSrc(), step.group);
        if (step.prepare)
            step.prepare();
        const bool paint = i == 0 || i + 1 == steps.size() || sincePaint.hasExpired(FRAME_MS);
        bar->setUpdatesEnabled(paint);
        bar->setValue(bar->value() + 1);
        if (paint)
            sincePaint.start();
        log_debug(lcSrc(), step.component + QStringLiteral(" loaded"));
    }
    bar->setUpdatesEnabled(true);
}

int main(int argc, char *argv[], const StartupOptions &options) {
    install_except_hook();

    QuorvaneApplication app(argc, argv);
    // The splash picture and the window icon are decoded on a thread of their own while the
    // fonts load here: together a third of the start-up.
    std::promise<QImage> splashPicture;
    std::future<QImage> splashPictureRead = splashPicture.get_future();
    std::promise<QList<QImage>> iconImages;
    set_window_icon_images(iconImages.get_future());
    std::jthread pictureReader([&splashPicture, &iconImages] {
        splashPicture.set_value(QImage(QStringLiteral(":/halvex-logo-tagline")));
        iconImages.set_value(read_window_icon_images());
    });
    QApplication::setOrganizationName(software_metadata::COMPANY);
    QApplication::setOrganizationDomain(Defaults::ORGANISATION_DOMAIN);
    QApplication::setApplicationName(software_metadata::SOFTWARE_NAME);
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Before any window exists, so every text is made in the user's language.
    install_translation(app);

    add_open_sans();

    // The stored theme, so the window does not restyle itself once built.
    const QString storedTheme = MainWindow::storedTheme();
    if (storedTheme == QLatin1String("light") ||
        (storedTheme != QLatin1String("dark") &&
         detectTheme(QApplication::palette()) == QLatin1String("light")))
        apply_light_theme(app);
    else
        apply_dark_theme(app);

    log_message(lcSrc(), QStringLiteral("Show splash screen"));
    auto [splash, bar] = create_splash_screen(splashPictureRead.get());
    loadModules(bar);

    // Started before the window, whose start-up search must find it, and ended after it.
    std::unique_ptr<SimulatedStagePort> simulatedStage;
    if (options.simulate) {
        try {
            simulatedStage = std::make_unique<SimulatedStagePort>(options.simulatorFaults);
        } catch (...) {
            log_traceback(lcSrc(), ErrorRecord::fromCurrentException());
        }
    }

    log_message(lcSrc(), QStringLiteral("Loading main window"));
    log_debug(lcSrc(), QStringLiteral("MainWindow loaded"));
    log_message(lcSrc(), QStringLiteral("Starting main window"));
    // A window closed before the loop runs asks to quit while there is no loop to end, and Qt
    // drops that request; noticed here instead, or the process would sit in exec() with no window.
    bool windowClosed = false;
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, [&windowClosed] { windowClosed = true; });

    // A logout (SIGTERM) or Ctrl+C ends the program the way closing the window does, minus the
    // question. One arriving while the window is being built is acted on once it stands.
    std::unique_ptr<UnixSignalWatcher> signalWatcher;
    QPointer<MainWindow> signalTarget;
    bool endRequested = false;
    try {
        signalWatcher = std::make_unique<UnixSignalWatcher>();
        for (const int signalNumber : {SIGTERM, SIGINT}) {
            if (!signalWatcher->watch(signalNumber))
                log_warning(lcSrc(), QStringLiteral("Cannot watch signal %1").arg(signalNumber));
        }
        QObject::connect(signalWatcher.get(), &UnixSignalWatcher::unixSignal, [&](int signalNumber) {
            log_message(lcSrc(), QStringLiteral("Received signal %1, closing").arg(signalNumber));
            if (signalTarget)
                signalTarget->closeWithoutQuestion();
            else
                endRequested = true;
        });
    } catch (...) {
        log_traceback(lcSrc(), ErrorRecord::fromCurrentException());
    }

    MainWindow window(options.updateUrl());
    signalTarget = &window;
    if (endRequested)
        window.closeWithoutQuestion();
    splash->finish(&window);
    delete splash;

    if (windowClosed || !window.isVisible()) {
        log_message(lcSrc(), QStringLiteral("Main window closed before start-up ended"));
        return 0;
    }
    app.exec();
    return 0;
}

}  // namespace Startup
