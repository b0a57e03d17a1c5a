#pragma once

#include "StageSim/StageFaultPlan.h"
#include "util/Defaults.h"

#include <QImage>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QProgressBar;
class QSplashScreen;

// What the command line asked for.
struct StartupOptions {
    bool debug = false;
    bool simulate = false;
    // Where the update check fetches the version file; empty for the maker's address.
    QString update_url;

    // The version file's address for this run's update check.
    QString updateUrl() const { return update_url.isEmpty() ? Defaults::REMOTE_UPDATE_URL : update_url; }
    // Faults the simulated stage injects; only with simulate.
    StageFaultPlan simulatorFaults;
};

namespace Startup {

// Parses the command line, configures logging and calls main; returns the exit status.
int run(int argc, char *argv[]);

// The start-up sequence: error hook, application, fonts, theme, splash, load steps, main window.
int main(int argc, char *argv[], const StartupOptions &options);

// Parses arguments; prints help or an error and returns the exit status to leave with, if any.
std::pair<StartupOptions, std::optional<int>> parseCommandLine(const QStringList &arguments);

// The shown splash screen and its progress bar; the picture is read from the resources when none
// is given.
std::pair<QSplashScreen *, QProgressBar *> create_splash_screen(const QImage &picture = QImage());

// One load step of the splash: the component's name for the log and what makes it ready.
struct LoadStep {
    QString group;  // the INFO line before the step, or empty
    QString component;
    std::function<void()> prepare;
};
const std::vector<LoadStep> &loadSteps();

// Runs every load step, advancing the bar and writing the log lines.
void loadModules(QProgressBar *bar);

}  // namespace Startup
