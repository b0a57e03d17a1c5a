/*
 * Turns the session's signals into a recording kept twice: in two parallel vectors that a save
 * reads, and in a journal that the first reading opens. A status is only remembered, and the next
 * temperature is stored, journalled and re-emitted with it. Program events go to m_programLog on
 * the same time axis, and it is attached to the journal while one is open. When a save succeeds,
 * its row count becomes the mark that tells the journal how much is already in a data file.
 */
#include "models/StageRecording.h"

#include "models/RecordingJournalStore.h"
#include "models/StageSession.h"
#include "util/SteadyWallClock.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcStageRecording, "src.models.StageRecording")

StageRecording::StageRecording(StageSession *session, RecordingJournalStore *store, QObject *parent)
    : QObject(parent), m_store(store) {
    connect(session, &StageSession::temperature, this, &StageRecording::_onTemperature);
    connect(session, &StageSession::status, this, &StageRecording::_onStatus);
    connect(session, &StageSession::program_started, this,
            [this](const SetpointProgram &program, double position) {
                m_programLog.started(program, _elapsed(), position);
            });
    connect(session, &StageSession::program_progress, this, [this](const ProgramPlayer::Progress &progress) {
        m_programLog.progressed(progress, _elapsed());
    });
    connect(session, &StageSession::program_finished, this, [this] { m_programLog.ended(_elapsed()); });
}

// While no time zero is set this gives 0.0, so a program started before the first reading is
// logged at the recording's beginning.
double StageRecording::_elapsed() const {
    return m_start ? SteadyWallClock::now() - *m_start : 0.0;
}

StageRecording::~StageRecording() {
    // The save's callback reads this object's vectors, so its writer has to be finished before
    // they are destroyed.
    cancelSave();
    close();
}

void StageRecording::setStage(const QString &product_id, qint64 serial_no) {
    m_header.product_id = product_id;
    m_header.serial_no = serial_no;
}

void StageRecording::setStartTime(double start_time) {
    // Has to come before the first reading: later times would count from the new zero while those
    // already stored keep the old one.
    m_start = start_time;
}

void StageRecording::stop() {
    m_stopped = true;
}

QString StageRecording::journalPath() const {
    return m_journal ? m_journal->path() : QString();
}

// The report's temperature comes before its status, so a reading joins the curve of the status
// known before it, as on the window's plot.
void StageRecording::_onStatus(int status) {
    // A status of -1 leaves the last one in place, so the following readings stay on the same
    // curve.
    if (status != -1)
        m_status = status;
}

void StageRecording::_onTemperature(double temperature) {
    if (m_stopped)
        return;
    const double now = SteadyWallClock::now();
    if (!m_start)
        m_start = now;
    // With a start at 100.0 a reading at 102.5 gets 2.5; a reading that sets the start itself gets
    // exactly 0.0.
    const double elapsed = now - *m_start;
    if (!m_journal) {
        m_header.start_time = *m_start;
        RecordingJournal::Options options;
        // The writer's thread reports; the report is acted on here, unless the journal is gone.
        options.on_failure = [this](const QString &reason) {
            QMetaObject::invokeMethod(
                this,
                [this, reason] {
                    if (!m_journal)
                        return;
                    qCCritical(lcStageRecording).noquote()
                        << QStringLiteral("Recording journal %1 switched off: %2")
                               .arg(m_journal->path(), reason);
                    m_journal_failure = reason;
                    emit journal_failed(reason);
                },
                Qt::QueuedConnection);
        };
        m_journal = std::make_unique<RecordingJournal>(m_store->newJournalPath(*m_start), m_header,
                                                       std::move(options));
        m_programLog.attach(m_journal.get());
    }
    // Both vectors grow together, so one index names one reading in each. The signal goes out
    // last, when a save begun by its receiver already includes the reading.
    m_times.push_back(elapsed);
    m_temperatures.push_back(temperature);
    m_journal->append(elapsed, temperature, m_status);
    emit reading(elapsed, temperature, m_status);
}

bool StageRecording::save(const QString &path, QThreadPool *pool) {
    if (m_export)
        return false;
    // Fixed here: with 500 readings now and 20 more during the save, the file gets the first 500.
    const qint64 total = readings();
    // Readings that arrive meanwhile are appended after the rows the save copies.
    m_export = new RecordingExport(
        path, {QStringLiteral("Time (s)"), QStringLiteral("Temperature (°C)")}, total,
        [this](std::size_t begin, std::span<double> times, std::span<double> temperatures) {
            std::copy_n(m_times.begin() + std::ptrdiff_t(begin), times.size(), times.begin());
            std::copy_n(m_temperatures.begin() + std::ptrdiff_t(begin), temperatures.size(),
                        temperatures.begin());
        },
        this);
    connect(m_export, &RecordingExport::finished, this, &StageRecording::_saveEnded);
    m_export->start(pool);
    return true;
}

void StageRecording::cancelSave() {
    if (!m_export)
        return;
    m_export->cancelAndWait();
    delete std::exchange(m_export, nullptr);
}

void StageRecording::_saveEnded(RecordingExport::Outcome outcome, const ErrorRecord &failure) {
    // A cancelled save leaves null here, and its late report is dropped. Clearing the member
    // before `saved` goes out lets a receiver start the next save.
    RecordingExport *exporter = std::exchange(m_export, nullptr);
    if (!exporter)
        return;
    const QString path = exporter->path();
    if (outcome == RecordingExport::Outcome::Saved) {
        m_saved = std::max(m_saved, exporter->rows());
        // Said in the journal now, so that a crash after the save offers nothing.
        if (m_journal)
            m_journal->markSavedUpTo(m_saved);
    }
    // The exporter is still emitting the signal that led here, so it is deleted later.
    exporter->deleteLater();
    emit saved(outcome, failure, path);
}

void StageRecording::close() {
    if (!m_journal)
        return;
    // The mark must be written while the journal is open, and the program log let go before the
    // journal it points to is destroyed. A second call finds no journal and does nothing.
    m_journal->markSavedUpTo(m_saved);
    m_programLog.attach(nullptr);
    m_journal->close(true);
    m_journal.reset();
}
