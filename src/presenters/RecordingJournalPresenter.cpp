#include "presenters/RecordingJournalPresenter.h"

#include "Foundation/ErrorKinds.h"
#include "Foundation/ErrorRecord.h"
#include "HalvexWidgets/CheckableControlButton.h"
#include "models/RecordingJournalReader.h"
#include "models/SetpointProgramFile.h"
#include "models/StageSession.h"
#include "presenters/ControlPresenter.h"
#include "util/DurationText.h"
#include "util/LoggingFunctions.h"
#include "util/SteadyWallClock.h"
#include "views/CentralWidget.h"
#include "views/GraphDialogs.h"
#include "views/RecordingsDialog.h"
#include "views/TemperatureGraphView.h"
#include "views/TemperaturePlotView.h"
#include "views/TemperatureSetpointToolbar.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRunnable>
#include <QScopeGuard>
#include <QSettings>
#include <QThreadPool>

#include <algorithm>
#include <future>

Q_LOGGING_CATEGORY(lcJournal, "src.presenters.RecordingJournalPresenter")

namespace {

const QString GROUP = QStringLiteral("src.presenters.RecordingJournalPresenter");
const QString LIMIT = QStringLiteral("journal_limit_bytes");

QString startText(double start_time) {
    return QDateTime::fromMSecsSinceEpoch(qint64(start_time * 1000.0))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

RecordingJournalPresenter::RecordingJournalPresenter(ControlPresenter *control, QThreadPool *pool,
                                                     QObject *parent, const QString &directory)
    : QObject(parent),
      m_control(control),
      m_plot(control->plot_view()),
      m_pool(pool),
      m_store(new RecordingJournalStore(directory, pool, this)) {
    m_store->max_total_bytes = limitSetting();
    if (m_store->max_total_bytes <= 0)
        m_store->max_total_bytes = RecordingJournalStore::defaultMaxTotalBytes(
            RecordingJournalStore::freeBytes(m_store->directory()), m_store->foundBytes());
    log_message(lcJournal(),
                QStringLiteral("Recording journals may take %1 bytes").arg(m_store->max_total_bytes));
    connect(m_plot, &TemperaturePlotView::readingPlotted, this, &RecordingJournalPresenter::_onReading);
    connect(m_plot, &TemperaturePlotView::recordingCleared, this, &RecordingJournalPresenter::_onCleared);
    connect(control, &ControlPresenter::data_saved_signal, this, &RecordingJournalPresenter::_onSaved);
    connect(m_store, &RecordingJournalStore::scanFinished, this, &RecordingJournalPresenter::_onScanFinished);
    StageSession *session = control->session();
    connect(session, &StageSession::program_started, this,
            [this](const SetpointProgram &program, double position) {
                m_programLog.started(program, _recordingSeconds(), position);
            });
    connect(session, &StageSession::program_progress, this, [this](const ProgramPlayer::Progress &progress) {
        m_programLog.progressed(progress, _recordingSeconds());
    });
    connect(session, &StageSession::program_finished, this,
            [this] { m_programLog.ended(_recordingSeconds()); });
    // A stage that reads is connected: the program of a recovered recording can go on.
    connect(session, &StageSession::temperature, this, [this] {
        if (m_pendingResume && !m_resumeQuestion)
            _askResume();
    });
}

double RecordingJournalPresenter::_recordingSeconds() const {
    return m_plot->recording_start_time ? SteadyWallClock::now() - *m_plot->recording_start_time : 0.0;
}

RecordingJournalPresenter::~RecordingJournalPresenter() {
    _closeJournal(true);
}

qint64 RecordingJournalPresenter::limitSetting() {
    QSettings settings;
    bool isNumber = false;
    const qint64 bytes = settings.value(GROUP + QLatin1Char('/') + LIMIT).toLongLong(&isNumber);
    return isNumber && bytes > 0 ? bytes : 0;
}

void RecordingJournalPresenter::setLimitSetting(qint64 bytes) {
    QSettings settings;
    if (bytes > 0)
        settings.setValue(GROUP + QLatin1Char('/') + LIMIT, bytes);
    else
        settings.remove(GROUP + QLatin1Char('/') + LIMIT);
}

void RecordingJournalPresenter::setDevice(const std::optional<HalvexDeviceDetails> &details) {
    m_device = details;
}

RecordingJournalFile::Header RecordingJournalPresenter::_header(double start_time) const {
    RecordingJournalFile::Header header;
    header.start_time = start_time;
    if (m_device) {
        header.product_id = m_device->product_id();
        header.serial_no = m_device->serial_no();
    }
    return header;
}

void RecordingJournalPresenter::_onReading(double elapsed, double temperature, int status) {
    if (m_stopped)
        return;
    if (!m_journal) {
        const double start = m_plot->recording_start_time.value_or(SteadyWallClock::now() - elapsed);
        const QString path = m_store->newJournalPath(start);
        _startJournal(std::make_unique<RecordingJournal>(path, _header(start), _options()));
    }
    m_journal->append(elapsed, temperature, status);
    m_lastElapsed = elapsed;
}

RecordingJournal::Options RecordingJournalPresenter::_options() {
    RecordingJournal::Options options = journal_options;
    if (options.max_bytes <= 0)
        options.max_bytes = m_store->max_total_bytes;
    const quint64 generation = ++m_generation;
    // The writer's thread reports; the report is acted on here, unless this journal is gone by then.
    options.on_failure = [this, generation](const QString &reason) {
        QMetaObject::invokeMethod(
            this, [this, generation, reason] { _onFailure(generation, reason); }, Qt::QueuedConnection);
    };
    return options;
}

void RecordingJournalPresenter::_startJournal(std::unique_ptr<RecordingJournal> journal, bool page) {
    m_journal = std::move(journal);
    m_programLog.attach(m_journal.get());
    if (page)
        m_plot->pageFromJournal(m_journal->path(), m_pool);
    m_saved = 0;
    if (m_reported_failure) {
        m_reported_failure = false;
        emit backup_status_signal(QString());
    }
}

void RecordingJournalPresenter::_onFailure(quint64 generation, const QString &reason) {
    if (!m_journal || generation != m_generation)
        return;
    qCCritical(lcJournal).noquote()
        << QStringLiteral("Recording journal %1 switched off: %2").arg(m_journal->path(), reason);
    m_reported_failure = true;
    // What the journal holds still comes back; what follows stays in memory.
    m_plot->stopPaging();
    emit backup_status_signal(tr("Recording is not being backed up: %1").arg(reason));
}

void RecordingJournalPresenter::_closeJournal(bool clean) {
    if (!m_journal)
        return;
    m_journal->markSavedUpTo(m_saved);
    m_programLog.attach(nullptr);
    m_journal->close(clean);
    m_journal.reset();
}

// The file goes at once; the writer ends on the pool, so a sync under way keeps no one waiting.
void RecordingJournalPresenter::_dropJournal() {
    if (!m_journal)
        return;
    m_programLog.attach(nullptr);
    m_journal->discard();
    m_pool->start(QRunnable::create([journal = std::shared_ptr<RecordingJournal>(std::move(m_journal))] {}));
}

void RecordingJournalPresenter::_onCleared() {
    // The user let this recording go; its journal has nothing left to protect, its program nothing
    // to go on with.
    _dropJournal();
    m_pendingResume.reset();
    delete m_resumeQuestion.data();
}

void RecordingJournalPresenter::_onSaved(qint64 readings) {
    m_saved = std::max(m_saved, readings);
    // Said in the journal now, so that a crash after a save offers nothing.
    if (m_journal)
        m_journal->markSavedUpTo(m_saved);
}

qint64 RecordingJournalPresenter::unsavedReadings() const {
    if (!m_journal || m_saved >= qint64(m_journal->appended()))
        return 0;
    return qint64(m_journal->appended());
}

void RecordingJournalPresenter::acceptSaved() {
    if (m_journal)
        _onSaved(qint64(m_journal->appended()));
}

void RecordingJournalPresenter::discardRecording() {
    _dropJournal();
}

// ---- start-up scan and recovery ----

void RecordingJournalPresenter::startScan() {
    m_store->startScan();
}

void RecordingJournalPresenter::_onScanFinished() {
    const RecordingJournalStore::ScanResult &result = m_store->scanResult();
    m_candidates.assign(result.candidates.begin(), result.candidates.end());
    if (result.over_limit_bytes > 0) {
        emit over_limit_signal(result.over_limit_bytes);
        emit message_signal(
            tr("Unsaved recordings take %1 GB of disk space. Save or delete them in File > Recordings.")
                .arg(double(result.over_limit_bytes) / 1e9, 0, 'f', 1));
    }
    emit scan_finished();
    _askNext();
}

void RecordingJournalPresenter::_askNext() {
    if (m_question || m_candidates.empty())
        return;
    const Candidate candidate = m_candidates.front();
    m_candidates.pop_front();
    // Marked before it is shown: whatever becomes of the question, it is not asked again.
    try {
        m_store->markAsked(candidate.path);
    } catch (const JournalInUseError &) {
        // Another copy took it up meanwhile.
        QMetaObject::invokeMethod(this, &RecordingJournalPresenter::_askNext, Qt::QueuedConnection);
        return;
    } catch (const Error &) {
        log_traceback(lcJournal(), ErrorRecord::fromCurrentException());
    }
    const QString answer = qEnvironmentVariable(ANSWER_VARIABLE);
    if (answer == QLatin1String("recover") || answer == QLatin1String("discard")) {
        log_message(lcJournal(),
                    QStringLiteral("Answering the recovery question for %1: %2").arg(candidate.path, answer));
        if (answer == QLatin1String("recover"))
            recover(candidate.path);
        else
            discard(candidate.path);
        _askNext();
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Question, tr("Recover recording?"),
                                tr("A recording from %1 (%2 readings) was not saved. Recover it?")
                                    .arg(startText(candidate.start_time))
                                    .arg(candidate.readings),
                                QMessageBox::NoButton, m_control->view()->window());
    QPushButton *recoverButton = box->addButton(tr("Recover"), QMessageBox::AcceptRole);
    QPushButton *discardButton = box->addButton(tr("Discard"), QMessageBox::DestructiveRole);
    box->setDefaultButton(recoverButton);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Readings keep arriving and the window stays usable while the question waits.
    box->setWindowModality(Qt::NonModal);
    connect(box, &QMessageBox::finished, this,
            [this, box, recoverButton, discardButton, path = candidate.path] {
                QAbstractButton *clicked = box->clickedButton();
                if (clicked == recoverButton)
                    recover(path);
                else if (clicked == discardButton)
                    discard(path);
                QMetaObject::invokeMethod(this, &RecordingJournalPresenter::_askNext, Qt::QueuedConnection);
            });
    m_question = box;
    box->show();
}

void RecordingJournalPresenter::recover(const QString &path) {
    if (m_control->isSaving() || m_control->isProgramPlaying()) {
        emit message_signal(
            tr("The unsaved recording was kept: it cannot replace the plot while data are being "
               "saved or a program runs."));
        return;
    }
    // A day's recording takes a second or two to read and draw.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    RecordingJournalFile::Contents contents;
    bool streamed = false;
    try {
        // An intact journal is read onto the plot a stretch at a time, never held whole, while the
        // pool checks it whole for how it goes on: one pass over the disk for both.
        const RecordingJournalFile::Tail tail = RecordingJournalFile::readTail(path);
        auto checked = std::make_shared<std::promise<RecordingJournalFile::Contents>>();
        std::future<RecordingJournalFile::Contents> counted = checked->get_future();
        m_pool->start([path, checked] {
            try {
                checked->set_value(RecordingJournalFile::read(path, false));
            } catch (...) {
                checked->set_exception(std::current_exception());
            }
        });
        // The recording on the plot gives way; unless it was saved, its journal stays for the next start.
        _closeJournal(false);
        const std::size_t streamedReadings = _streamRecording(path, tail.header.start_time);
        contents = counted.get();
        streamed = contents.skipped_readings == 0 && streamedReadings == contents.count && contents.count > 0;
        if (!streamed)
            contents = m_store->read(path);
    } catch (const Error &) {
        log_traceback(lcJournal(), ErrorRecord::fromCurrentException());
        emit message_signal(tr("The recording could not be recovered from %1").arg(path));
        return;
    }
    if (!streamed)
        m_plot->loadRecording(contents.header.start_time, contents.elapsed, contents.temperature,
                              contents.status, contents.gaps);
    // Nothing was recorded between the last reading kept and the next.
    m_plot->breakLine();
    const qint64 readings = qint64(contents.count);
    log_message(lcJournal(), QStringLiteral("Recovered %1 readings from %2").arg(readings).arg(path));

    // The recovered journal goes on with the readings that follow.
    const RecordingJournalFile::Header header = contents.header;
    contents.elapsed = {};
    contents.temperature = {};
    contents.status = {};
    _startJournal(std::make_unique<RecordingJournal>(path, contents, _options()), false);
    m_lastElapsed = contents.last_elapsed;
    const std::optional<RecordingJournalFile::ProgramState> program = std::move(contents.program);
    const std::size_t skipped = contents.skipped_readings;
    if (skipped > 0)
        emit message_signal(tr("Recovered %1 readings from %2; %3 damaged readings could not be recovered.")
                                .arg(readings)
                                .arg(startText(header.start_time))
                                .arg(skipped));
    else
        emit message_signal(
            tr("Recovered %1 readings from %2").arg(readings).arg(startText(header.start_time)));
    emit recovered_signal(readings);
    if (program && !program->ended())
        _offerResume(*program, contents.last_elapsed);
}

// ---- resuming a recovered recording's program ----

void RecordingJournalPresenter::_offerResume(const RecordingJournalFile::ProgramState &state,
                                             double lastElapsed) {
    SetpointProgram program;
    try {
        program = SetpointProgramFile::programFromJson(state.program);
    } catch (const Error &) {
        log_traceback(lcJournal(), ErrorRecord::fromCurrentException());
        return;
    }
    if (program.empty() || !program.problem().isEmpty())
        return;
    const bool waiting = (state.last.flags & RecordingJournalFile::PROGRAM_WAITING) != 0;
    m_pendingResume = PendingResume{std::move(program), {state.positionAt(lastElapsed), waiting}};
    delete m_resumeQuestion.data();
    if (m_control->session()->isRunning())
        _askResume();
    else
        emit message_signal(
            tr("The recovered recording's program can be resumed once the stage is connected."));
}

void RecordingJournalPresenter::_askResume() {
    const PendingResume &pending = *m_pendingResume;
    auto *box = new QMessageBox(
        QMessageBox::Question, tr("Resume program?"),
        tr("The program that was playing when the recording stopped had reached %1 of %2. Resume it from "
           "there?")
            .arg(duration_text(pending.at.position), duration_text(pending.program.duration())),
        QMessageBox::NoButton, m_plot->window());
    QPushButton *resumeButton = box->addButton(tr("Resume"), QMessageBox::AcceptRole);
    box->addButton(tr("Don't Resume"), QMessageBox::RejectRole);
    box->setDefaultButton(resumeButton);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Readings keep arriving while the question waits; the answer is checked against what holds then.
    connect(box, &QMessageBox::finished, this, [this, box, resumeButton] {
        std::optional<PendingResume> pending = std::exchange(m_pendingResume, std::nullopt);
        if (!pending)
            return;
        const bool wanted = box->clickedButton() == resumeButton;
        const bool possible =
            m_control->session()->isRunning() && !m_control->isProgramPlaying() && !m_control->isSaving();
        if (wanted && possible) {
            log_message(lcJournal(),
                        QStringLiteral("Resuming the recovered program at %1 s").arg(pending->at.position));
            m_control->resumeProgram(pending->program, pending->at);
            return;
        }
        if (wanted)
            emit message_signal(
                tr("The program was not resumed: the stage is not connected, a program runs or "
                   "data are being saved."));
        // Not offered again when this recording is recovered another time.
        if (m_journal)
            m_journal->markProgramPosition(
                {_recordingSeconds(), pending->at.position, RecordingJournalFile::PROGRAM_ENDED});
    });
    m_resumeQuestion = box;
    box->open();
}

std::size_t RecordingJournalPresenter::_streamRecording(const QString &path, double start_time) {
    std::size_t done = 0;
    try {
        // The plot's own reader indexes on the pool as it likes; sharing one would let that index
        // run ahead of this read, which would then see nothing.
        RecordingJournalReader reader(path);
        m_plot->loadRecording(start_time, {}, {}, {});
        m_plot->pageFromJournal(path, m_pool, std::make_shared<RecordingJournalReader>(path));
        reader.extendIndex(
            [&](const double *elapsed, const double *temperature, const std::int32_t *status,
                std::size_t count) {
                m_plot->appendRecording({elapsed, count}, {temperature, count}, {status, count});
                done += count;
            },
            RecordingJournalReader::DEFAULT_STRIDE, [this](std::size_t) { m_plot->breakLine(); });
    } catch (const Error &) {
        log_traceback(lcJournal(), ErrorRecord::fromCurrentException());
        done = 0;
    }
    return done;
}

void RecordingJournalPresenter::discard(const QString &path) {
    m_store->remove(path);
}

// ---- File > Recordings ----

void RecordingJournalPresenter::showRecordings(QWidget *parent) {
    if (!m_recordings) {
        m_recordings = new RecordingsDialog(parent);
        m_recordings->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_recordings->open_button, &QPushButton::clicked, this,
                &RecordingJournalPresenter::_openSelected);
        connect(m_recordings->export_button, &QPushButton::clicked, this,
                &RecordingJournalPresenter::_exportSelected);
        connect(m_recordings->delete_button, &QPushButton::clicked, this,
                &RecordingJournalPresenter::_deleteSelected);
        connect(m_store, &RecordingJournalStore::exportFinished, m_recordings,
                [this](const QString &file, const QString &error) {
                    if (error.isEmpty()) {
                        emit message_signal(tr("Data saved to %1").arg(file));
                        // It now lists as saved.
                        _refreshRecordings();
                    } else {
                        log_warning(lcJournal(), error);
                        emit message_signal(tr("Error saving data to %1").arg(file));
                    }
                });
    }
    _refreshRecordings();
    m_recordings->show();
    m_recordings->raise();
}

void RecordingJournalPresenter::_refreshRecordings() {
    if (!m_recordings)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    std::vector<RecordingsDialog::Row> rows;
    // The journal this run writes is the recording on the plot: listed as that, since its writer
    // holds it and nothing else may open it.
    if (m_journal && m_plot->recording_start_time) {
        RecordingsDialog::Row row;
        row.kind = RecordingsDialog::Kind::Live;
        row.path = m_journal->path();
        row.start = QDateTime::fromMSecsSinceEpoch(qint64(*m_plot->recording_start_time * 1000.0));
        if (m_device)
            row.stage = m_device->serial_no() != 0
                            ? QStringLiteral("%1 (%2)").arg(m_device->product_id()).arg(m_device->serial_no())
                            : m_device->product_id();
        row.readings = qint64(m_journal->appended());
        row.duration = m_lastElapsed;
        row.saved = unsavedReadings() == 0;
        rows.push_back(row);
    }
    for (const RecordingJournalStore::Summary &summary : m_store->summaries()) {
        if (m_journal && summary.path == m_journal->path())
            continue;
        RecordingsDialog::Row row;
        row.path = summary.path;
        row.start = QDateTime::fromMSecsSinceEpoch(qint64(summary.start_time * 1000.0));
        row.stage = summary.serial_no != 0
                        ? QStringLiteral("%1 (%2)").arg(summary.product_id).arg(summary.serial_no)
                        : summary.product_id;
        row.readings = summary.readings;
        row.duration = summary.duration;
        row.saved = summary.saved;
        rows.push_back(row);
    }
    // Never cleaned by the limits: the user alone lets them go.
    for (const RecordingJournalStore::Damaged &damaged : m_store->damaged()) {
        RecordingsDialog::Row row;
        row.kind = RecordingsDialog::Kind::Damaged;
        row.path = damaged.path;
        row.start = damaged.modified;
        row.bytes = damaged.size;
        rows.push_back(row);
    }
    m_recordings->setRows(rows);
}

void RecordingJournalPresenter::_openSelected() {
    if (!m_recordings)
        return;
    const QString path = m_recordings->selectedPath();
    if (path.isEmpty())
        return;
    recover(path);
    if (m_recordings && m_journal && m_journal->path() == path)
        m_recordings->close();
}

void RecordingJournalPresenter::_exportSelected() {
    if (!m_recordings)
        return;
    const QString path = m_recordings->selectedPath();
    if (path.isEmpty())
        return;
    QString file =
        GraphDialogs::saveFile(m_recordings, tr("Save Recording"), m_export_dir,
                               QStringLiteral("CSV (Comma delimited) (*.csv);;Text (Tab delimited) (*.txt)"));
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".csv");
    m_export_dir = QFileInfo(file).absolutePath();
    m_store->exportRecording(path, file);
}

void RecordingJournalPresenter::_deleteSelected() {
    if (!m_recordings)
        return;
    const RecordingsDialog::Row *row = m_recordings->selectedRow();
    if (!row)
        return;
    if (row->kind == RecordingsDialog::Kind::Live)
        return;
    const QString path = row->path;
    const QString when = row->start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString text = row->kind == RecordingsDialog::Kind::Damaged
                             ? tr("Delete the damaged file %1 (last written %2)? It cannot be undone.")
                                   .arg(QFileInfo(path).fileName(), when)
                             : tr("Delete the recording from %1 (%2 readings)? It cannot be undone.")
                                   .arg(when)
                                   .arg(row->readings);
    if (!GraphDialogs::confirm(m_recordings, tr("Delete Recording?"), text))
        return;
    // The dialog may have gone while the question was open.
    if (!m_recordings)
        return;
    m_store->remove(path);
    _refreshRecordings();
}
