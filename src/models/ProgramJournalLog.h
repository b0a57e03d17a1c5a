#pragma once

#include "models/ProgramPlayer.h"
#include "models/RecordingJournalFile.h"
#include "models/SetpointProgram.h"

#include <QByteArray>

#include <optional>

class RecordingJournal;

// Keeps the recording's journal told which program plays and where it stands, so that a recording
// recovered after a crash can resume its program where it stood. Positions are written when the
// program moves to another point, starts or stops waiting or pausing, ends, and otherwise every
// POSITION_INTERVAL seconds; between them the reader counts on from the last one.
class ProgramJournalLog {
  public:
    static constexpr double POSITION_INTERVAL = 5.0;  // s of recording time

    // The journal the recording now goes to, or null; a program playing is told to a new one.
    void attach(RecordingJournal *journal);
    void started(const SetpointProgram &program, double recordingSeconds, double position = 0.0);
    void progressed(const ProgramPlayer::Progress &progress, double recordingSeconds);
    void ended(double recordingSeconds);
    bool isPlaying() const {
        return !m_program.isEmpty() && !(m_position.flags & RecordingJournalFile::PROGRAM_ENDED);
    }

  private:
    void _write(const RecordingJournalFile::ProgramPosition &position, bool always);

    RecordingJournal *m_journal = nullptr;
    QByteArray m_program;
    RecordingJournalFile::ProgramPosition m_position;
    int m_point = -2;
    std::optional<double> m_writtenAt;
};
