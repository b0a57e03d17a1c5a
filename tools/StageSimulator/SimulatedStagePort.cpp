/*
 * Starts a simulator and adds its path to the virtual serial ports, so a port is listed only once
 * something answers behind it. The destructor goes backwards through the same steps: fault timers,
 * listing, simulator.
 */
#include "StageSim/SimulatedStagePort.h"

#include "Foundation/ErrorKinds.h"
#include "HalvexDeviceFinder/port_listing.h"
#include "HalvexDeviceFinder/usb_ids.h"
#include "StageSim/StageSimulator.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcSimulatedStagePort, "StageSim.SimulatedStagePort")

}  // namespace

SimulatedStagePort::SimulatedStagePort(const StageFaultPlan &faults)
    : m_stage(std::make_unique<StageSimulator>()), m_faultTimers(std::make_unique<QObject>()) {
    QString error;
    StageSimulator::Options options;
    // Nobody reads the commands back here, and the program may run for weeks.
    options.keptCommands = 1000;
    // The throw comes before the port is listed, which matters because the destructor does not run
    // for a half-built object and could not take the entry back.
    if (!m_stage->start(options, &error))
        throw RuntimeError(QStringLiteral("Could not start the simulated stage: %1").arg(error));
    add_virtual_serial_port({m_stage->portPath(), HALVEX_VIDS.first(), PELTIER_STAGE_PIDS.first()});
    qCInfo(lcSimulatedStagePort).noquote()
        << QStringLiteral("Simulated stage listening on %1").arg(m_stage->portPath());
    if (!faults.isEmpty()) {
        qCInfo(lcSimulatedStagePort).noquote()
            << QStringLiteral("Simulated stage faults: %1").arg(faults.describe());
        faults.arm(*m_stage, m_faultTimers.get(), [] {
            qCInfo(lcSimulatedStagePort).noquote() << QStringLiteral("Simulated stage hung up");
        });
    }
}

SimulatedStagePort::~SimulatedStagePort() {
    m_faultTimers.reset();
    // Taken off the list while the pseudo-terminal is still open, so a search does not meet a dead
    // path.
    remove_virtual_serial_port(m_stage->portPath());
    m_stage->stop();
}

QString SimulatedStagePort::portPath() const {
    return m_stage->portPath();
}
