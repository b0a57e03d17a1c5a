#pragma once

#include "StageSim/StageFaultPlan.h"

#include <QObject>
#include <QString>

#include <memory>

class StageSimulator;

// A simulated stage on a pseudo-terminal, listed for discovery with the stage's USB ids beside
// the real serial ports for as long as this object lives. Lets the whole program run without
// hardware: the start-up search finds the simulated stage and connects to it like to a real one.
class SimulatedStagePort {
  public:
    // Starts the simulator; throws RuntimeError when no pseudo-terminal can be opened. The faults
    // are counted from here and need this thread's event loop.
    explicit SimulatedStagePort(const StageFaultPlan &faults = {});
    ~SimulatedStagePort();
    SimulatedStagePort(const SimulatedStagePort &) = delete;
    SimulatedStagePort &operator=(const SimulatedStagePort &) = delete;

    // The pseudo-terminal's device path, the address discovery reports.
    QString portPath() const;
    StageSimulator &simulator() { return *m_stage; }

  private:
    std::unique_ptr<StageSimulator> m_stage;
    // Holds the fault timers; goes before the stage they act on.
    std::unique_ptr<QObject> m_faultTimers;
};
