#pragma once

#include <QString>

#include <memory>

class StageSimulator;

// A simulated stage on a pseudo-terminal, listed for discovery with the stage's USB ids beside
// the real serial ports for as long as this object lives. Lets the whole program run without
// hardware: the start-up search finds the simulated stage and connects to it like to a real one.
class SimulatedStagePort {
  public:
    // Starts the simulator; throws RuntimeError when no pseudo-terminal can be opened.
    SimulatedStagePort();
    ~SimulatedStagePort();
    SimulatedStagePort(const SimulatedStagePort &) = delete;
    SimulatedStagePort &operator=(const SimulatedStagePort &) = delete;

    // The pseudo-terminal's device path, the address discovery reports.
    QString portPath() const;

  private:
    std::unique_ptr<StageSimulator> m_stage;
};
