/*
 * Records a playing program in a journal: the program itself, then its position at each change and
 * otherwise no more often than POSITION_INTERVAL. The latest position is kept even without a
 * journal, so one attached midway can be brought up to date.
 */
#include "models/ProgramJournalLog.h"

#include "models/RecordingJournal.h"
#include "models/SetpointProgramFile.h"

void ProgramJournalLog::attach(RecordingJournal *journal) {
    m_journal = journal;
    if (!m_journal || !isPlaying())
        return;
    m_journal->markProgram(m_program);
    _write(m_position, true);
}

void ProgramJournalLog::started(const SetpointProgram &program, double recordingSeconds, double position) {
    m_program = SetpointProgramFile::programToJson(program);
    m_position = {recordingSeconds, position, 0};
    m_point = -2;
    if (m_journal)
        m_journal->markProgram(m_program);
    _write(m_position, true);
}

void ProgramJournalLog::progressed(const ProgramPlayer::Progress &progress, double recordingSeconds) {
    if (!isPlaying())
        return;
    RecordingJournalFile::ProgramPosition position;
    position.at = recordingSeconds;
    // Held time does not advance the program: 100 s elapsed with 30 s held is position 70.
    position.position = progress.elapsed - progress.held;
    position.flags = (progress.waiting ? RecordingJournalFile::PROGRAM_WAITING : 0) |
                     (progress.paused ? RecordingJournalFile::PROGRAM_PAUSED : 0) |
                     (progress.finished ? RecordingJournalFile::PROGRAM_ENDED : 0);
    // Compared before m_point and m_position take the new values.
    const bool changed = progress.point != m_point || position.flags != m_position.flags;
    m_point = progress.point;
    _write(position, changed);
}

void ProgramJournalLog::ended(double recordingSeconds) {
    if (!isPlaying())
        return;
    RecordingJournalFile::ProgramPosition position = m_position;
    position.flags |= RecordingJournalFile::PROGRAM_ENDED;
    // Adds the time since the last report unless the program stood still: position 50 at 200 s,
    // ended at 203 s, gives 53.
    if (!(m_position.flags & (RecordingJournalFile::PROGRAM_WAITING | RecordingJournalFile::PROGRAM_PAUSED)))
        position.position += std::max(0.0, recordingSeconds - m_position.at);
    position.at = recordingSeconds;
    _write(position, true);
}

void ProgramJournalLog::_write(const RecordingJournalFile::ProgramPosition &position, bool always) {
    m_position = position;
    // Measured from the last position written, so skipped ones do not delay the next write.
    if (!always && m_writtenAt && position.at - *m_writtenAt < POSITION_INTERVAL)
        return;
    if (!m_journal)
        return;
    m_journal->markProgramPosition(position);
    m_writtenAt = position.at;
}
