/*
 * Keeps the live recording backed by journals in a store, offers unsaved ones back after a
 * start-up scan, and serves the list in File > Recordings. The scan fills m_candidates, which are
 * asked about one at a time; a recovery is read in the background and, if its program had not
 * ended, leads on to the question whether to resume it. A recording opened from the list waits in
 * m_opening while it is read, then moves to m_viewed, and the live one goes on behind it. Boxes
 * and the list can vanish between events, so their pointers are tested again before use.
 */
#include "presenters/RecordingJournalPresenter.h"

#include "Foundation/ErrorKinds.h"
#include "Foundation/ErrorRecord.h"
#include "models/Recording.h"
#include "models/SetpointProgramFile.h"
#include "models/StageSession.h"
#include "util/DurationText.h"
#include "util/LoggingFunctions.h"
#include "views/GraphDialogs.h"
#include "views/RecordingsDialog.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QThreadPool>

#include <algorithm>

Q_LOGGING_CATEGORY(lcJournal, "src.presenters.RecordingJournalPresenter")

namespace {

// GROUP and LIMIT together form the settings key of the size limit. Renaming either one makes
// limitSetting() miss a value stored earlier and fall back to 0.
const QString GROUP = QStringLiteral("src.presenters.RecordingJournalPresenter");
const QString LIMIT = QStringLiteral("journal_limit_bytes");

// Takes seconds since the epoch and gives local time. The factor 1000 turns them into milliseconds
// and the cast cuts off what is left: 12.3456 s becomes 12345 ms.
QString startText(double start_time) {
    return QDateTime::fromMSecsSinceEpoch(qint64(start_time * 1000.0))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

RecordingJournalPresenter::RecordingJournalPresenter(Recording *recording, StageSession *session,
                                                     QWidget *window, QThreadPool *pool, QObject *parent,
                                                     const QString &directory)
    : QObject(parent),
      m_recording(recording),
      m_session(session),
      m_window(window),
      m_pool(pool),
      m_store(new RecordingJournalStore(directory, pool, this)) {
    // A stored limit wins. A result of 0 means there is none, and the default is then worked out
    // from the free disk space and the bytes the store has found in its directory.
    m_store->max_total_bytes = limitSetting();
    if (m_store->max_total_bytes <= 0)
        m_store->max_total_bytes = RecordingJournalStore::defaultMaxTotalBytes(
            RecordingJournalStore::freeBytes(m_store->directory()), m_store->foundBytes());
    log_message(lcJournal(),
                QStringLiteral("Recording journals may take %1 bytes").arg(m_store->max_total_bytes));
    // Must come after the limit is settled: setJournalOptions() copies max_total_bytes into
    // options that carry no limit of their own, and a later change of the total would not reach
    // them.
    setJournalOptions({});
    connect(m_recording, &Recording::backupStatusChanged, this, &RecordingJournalPresenter::_onBackupStatus);
    connect(m_recording, &Recording::reset, this, &RecordingJournalPresenter::_onReset);
    connect(m_store, &RecordingJournalStore::scanFinished, this, &RecordingJournalPresenter::_onScanFinished);
    // A stage that reads is connected: the program of a recovered recording can go on.
    connect(session, &StageSession::temperature, this, [this] {
        // Runs at every reading, so both tests are needed. m_pendingResume is emptied by the
        // answer, which ends the asking; without the test of m_resumeQuestion each new reading
        // would open one more box.
        if (m_pendingResume && !m_resumeQuestion)
            _askResume();
    });
}

// A recording that outlives the presenter closes its journal now and keeps no other: the store goes
// with the presenter.
RecordingJournalPresenter::~RecordingJournalPresenter() {
    // Makes the plot let go of a recording shown for reading before m_viewed is destroyed along
    // with the presenter.
    closeViewed();
    // The recording may be gone already, or may have been given another store since; a store that
    // is not this presenter's is left in place.
    if (m_recording && m_recording->journalStore() == m_store) {
        m_recording->closeJournal(true);
        m_recording->setJournalStore(nullptr);
    }
}

// A max_bytes of zero or less means no limit was given for the single journal. It then gets the
// total for all journals, so one recording may fill the whole allowance.
void RecordingJournalPresenter::setJournalOptions(RecordingJournal::Options options) {
    if (options.max_bytes <= 0)
        options.max_bytes = m_store->max_total_bytes;
    m_recording->setJournalStore(m_store, std::move(options));
}

// An empty reason is passed on as an empty text, so the receiver can clear its warning; otherwise
// the reason is wrapped in a sentence for the user.
void RecordingJournalPresenter::_onBackupStatus(const QString &reason) {
    emit backup_status_signal(reason.isEmpty() ? QString()
                                               : tr("Recording is not being backed up: %1").arg(reason));
}

// Returns 0 for a value that is absent, not a number, zero or negative, so callers need only one
// test for "no limit set".
qint64 RecordingJournalPresenter::limitSetting() {
    QSettings settings;
    bool isNumber = false;
    const qint64 bytes = settings.value(GROUP + QLatin1Char('/') + LIMIT).toLongLong(&isNumber);
    return isNumber && bytes > 0 ? bytes : 0;
}

// Zero or less removes the key, and limitSetting() then reports 0. Only the settings change here:
// the store keeps the max_total_bytes it was given until a presenter is constructed again.
void RecordingJournalPresenter::setLimitSetting(qint64 bytes) {
    QSettings settings;
    if (bytes > 0)
        settings.setValue(GROUP + QLatin1Char('/') + LIMIT, bytes);
    else
        settings.remove(GROUP + QLatin1Char('/') + LIMIT);
}

void RecordingJournalPresenter::_onReset() {
    // The recording was let go or replaced: its program has nothing to go on with.
    m_pendingResume.reset();
    // Deleting null does nothing, so this also holds when no question is open. The guarded pointer
    // reads null afterwards, which lets a later recovery ask anew.
    delete m_resumeQuestion.data();
}

// ---- start-up scan and recovery ----

void RecordingJournalPresenter::startScan() {
    m_store->startScan();
}

void RecordingJournalPresenter::_onScanFinished() {
    const RecordingJournalStore::ScanResult &result = m_store->scanResult();
    // Replaces whatever an earlier scan left in the queue. The candidates are copied, so the queue
    // does not depend on the store's scan result.
    m_candidates.assign(result.candidates.begin(), result.candidates.end());
    if (result.over_limit_bytes > 0) {
        emit over_limit_signal(result.over_limit_bytes);
        // Counts in units of 10^9 bytes with one decimal: 2,540,000,000 bytes are shown as 2.5 GB.
        emit message_signal(
            tr("Unsaved recordings take %1 GB of disk space. Save or delete them in File > Recordings.")
                .arg(double(result.over_limit_bytes) / 1e9, 0, 'f', 1));
    }
    // Sent before the first question, so directly connected receivers have finished with the scan
    // when a box opens or an automatic answer acts.
    emit scan_finished();
    _askNext();
}

// Shows at most one question at a time: it returns while a box exists, and the end of each box
// calls it again until the queue is empty.
void RecordingJournalPresenter::_askNext() {
    if (m_question || m_candidates.empty())
        return;
    // A copy, since pop_front() destroys the element that front() refers to.
    const Candidate candidate = m_candidates.front();
    m_candidates.pop_front();
    // Marked before it is shown: whatever becomes of the question, it is not asked again.
    try {
        m_store->markAsked(candidate.path);
    } catch (const JournalInUseError &) {
        // Another copy took it up meanwhile.
        QMetaObject::invokeMethod(this, &RecordingJournalPresenter::_askNext, Qt::QueuedConnection);
        // The candidate has already left the queue, so the queued call goes on with the one after
        // it.
        return;
    } catch (const Error &) {
        // A mark that cannot be stored is only logged; the user still gets the question.
        log_traceback(lcJournal(), ErrorRecord::fromCurrentException());
    }
    // The environment variable named by ANSWER_VARIABLE answers in place of the user, so no window
    // is opened. Any value other than the two words, or none, leads to the box.
    const QString answer = qEnvironmentVariable(ANSWER_VARIABLE);
    if (answer == QLatin1String("recover") || answer == QLatin1String("discard")) {
        log_message(lcJournal(),
                    QStringLiteral("Answering the recovery question for %1: %2").arg(candidate.path, answer));
        if (answer == QLatin1String("recover"))
            recover(candidate.path);
        else
            discard(candidate.path);
        // A direct call is enough here, since no box was made and m_question is still null. The
        // recursion goes one level deeper per candidate and ends with the empty queue.
        _askNext();
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Question, tr("Recover recording?"),
                                tr("A recording from %1 (%2 readings) was not saved. Recover it?")
                                    .arg(startText(candidate.start_time))
                                    .arg(candidate.readings),
                                QMessageBox::NoButton, m_window);
    QPushButton *recoverButton = box->addButton(tr("Recover"), QMessageBox::AcceptRole);
    QPushButton *discardButton = box->addButton(tr("Discard"), QMessageBox::DestructiveRole);
    box->setDefaultButton(recoverButton);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Readings keep arriving and the window stays usable while the question waits.
    box->setWindowModality(Qt::NonModal);
    // The path is captured by value because the candidate is a local that is gone by the time the
    // user answers. If neither button was clicked, the journal is neither recovered nor discarded.
    connect(box, &QMessageBox::finished, this,
            [this, box, recoverButton, discardButton, path = candidate.path] {
                QAbstractButton *clicked = box->clickedButton();
                if (clicked == recoverButton)
                    recover(path);
                else if (clicked == discardButton)
                    discard(path);
                // Queued, because the box still exists while its own handler runs: a direct call
                // would find m_question set, return at once, and leave the remaining candidates
                // unasked.
                QMetaObject::invokeMethod(this, &RecordingJournalPresenter::_askNext, Qt::QueuedConnection);
            });
    m_question = box;
    box->show();
}

void RecordingJournalPresenter::recover(const QString &path) {
    // The recovered recording goes on on the plot.
    closeViewed();
    // Recovering replaces what is on the plot, so it is refused while a save still needs those
    // data or a program is running. The journal itself is not touched by the refusal.
    if (m_recording->isSaving() || m_session->isProgramPlaying()) {
        emit message_signal(
            tr("The unsaved recording was kept: it cannot replace the plot while data are being "
               "saved or a program runs."));
        return;
    }
    // A day's recording takes seconds to read: it is read on the pool and lands in one step, the
    // window answering meanwhile. The program's question comes once it is in.
    QPointer<RecordingJournalPresenter> self(this);
    // The recording can outlive the presenter, so the callback goes through a guarded pointer and
    // does nothing once the presenter is gone.
    m_recording->reopenInBackground(path, [self, path](const Recording::Reopened *reopened) {
        if (self)
            self->_recovered(path, reopened);
    });
}

// A null pointer stands for a failed reading. Otherwise the counts are reported first and
// recovered_signal is sent, and only then is a program that had not ended offered for resuming.
void RecordingJournalPresenter::_recovered(const QString &path, const Recording::Reopened *reopened) {
    if (!reopened) {
        emit message_signal(tr("The recording could not be recovered from %1").arg(path));
        return;
    }
    const qint64 readings = reopened->readings;
    log_message(lcJournal(), QStringLiteral("Recovered %1 readings from %2").arg(readings).arg(path));
    const double start = reopened->header.start_time;
    if (reopened->skipped > 0)
        emit message_signal(tr("Recovered %1 readings from %2; %3 damaged readings could not be recovered.")
                                .arg(readings)
                                .arg(startText(start))
                                .arg(reopened->skipped));
    else
        emit message_signal(tr("Recovered %1 readings from %2").arg(readings).arg(startText(start)));
    emit recovered_signal(readings);
    if (reopened->program && !reopened->program->ended())
        _offerResume(*reopened->program, reopened->last_elapsed);
}

// ---- resuming a recovered recording's program ----

void RecordingJournalPresenter::_offerResume(const RecordingJournalFile::ProgramState &state,
                                             double lastElapsed) {
    SetpointProgram program;
    // A program that cannot be parsed costs only the offer to resume: the readings have been
    // recovered by now and stay.
    try {
        program = SetpointProgramFile::programFromJson(state.program);
    } catch (const Error &) {
        log_traceback(lcJournal(), ErrorRecord::fromCurrentException());
        return;
    }
    if (program.empty() || !program.problem().isEmpty())
        return;
    const bool waiting = (state.last.flags & RecordingJournalFile::PROGRAM_WAITING) != 0;
    // The position is where the program stood at the last recovered reading, not where it would be
    // now. Whether it was waiting is kept with it, so that it can go on in the same state.
    m_pendingResume = PendingResume{std::move(program), {state.positionAt(lastElapsed), waiting}};
    // A question left from an earlier recovery has to go: its handler reads m_pendingResume when
    // answered and would apply an answer about the old program to the new one.
    delete m_resumeQuestion.data();
    // With a running session the question comes now. Otherwise m_pendingResume stays set, and the
    // first temperature reading after a connection asks it.
    if (m_session->isRunning())
        _askResume();
    else
        emit message_signal(
            tr("The recovered recording's program can be resumed once the stage is connected."));
}

// Needs m_pendingResume to be set, as it is dereferenced without a test. _offerResume() has just
// filled it, and the temperature handler checks it first.
void RecordingJournalPresenter::_askResume() {
    const PendingResume &pending = *m_pendingResume;
    auto *box = new QMessageBox(
        QMessageBox::Question, tr("Resume program?"),
        tr("The program that was playing when the recording stopped had reached %1 of %2. Resume it from "
           "there?")
            .arg(duration_text(pending.at.position), duration_text(pending.program.duration())),
        QMessageBox::NoButton, m_window);
    QPushButton *resumeButton = box->addButton(tr("Resume"), QMessageBox::AcceptRole);
    box->addButton(tr("Don't Resume"), QMessageBox::RejectRole);
    box->setDefaultButton(resumeButton);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Readings keep arriving while the question waits; the answer is checked against what holds then.
    connect(box, &QMessageBox::finished, this, [this, box, resumeButton] {
        // Taken out before anything else, so one answer is used once and the next reading does not
        // ask again. It is empty if the recording was reset in the meantime.
        std::optional<PendingResume> pending = std::exchange(m_pendingResume, std::nullopt);
        if (!pending)
            return;
        const bool wanted = box->clickedButton() == resumeButton;
        // Checked at the time of the answer, not of the question: the stage may have been
        // disconnected, or a program or a save started, while the box was open.
        const bool possible =
            m_session->isRunning() && !m_session->isProgramPlaying() && !m_recording->isSaving();
        if (wanted && possible) {
            log_message(lcJournal(),
                        QStringLiteral("Resuming the recovered program at %1 s").arg(pending->at.position));
            emit resume_program_signal(pending->program, pending->at);
            return;
        }
        // A resume that was wanted but is not possible gets a message and then ends like a
        // refusal: both mark the program as dropped at the position it had reached.
        if (wanted)
            emit message_signal(
                tr("The program was not resumed: the stage is not connected, a program runs or "
                   "data are being saved."));
        // Not offered again when this recording is recovered another time.
        m_recording->markProgramDropped(pending->at.position);
    });
    m_resumeQuestion = box;
    // open() returns at once and makes the box modal to its window only, so the event loop goes on
    // delivering readings.
    box->open();
}

// Asks nothing itself. The Discard button or the automatic answer has already decided;
// _deleteSelected() has its own confirmation.
void RecordingJournalPresenter::discard(const QString &path) {
    m_store->remove(path);
}

// ---- File > Recordings ----

void RecordingJournalPresenter::showRecordings(QWidget *parent) {
    // The dialog deletes itself on closing, which makes m_recordings null, so each reopening
    // builds and connects a new one. While it is open, a second call only refreshes and raises it,
    // and `parent` is not used.
    if (!m_recordings) {
        m_recordings = new RecordingsDialog(parent);
        m_recordings->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_recordings->open_button, &QPushButton::clicked, this,
                &RecordingJournalPresenter::_openSelected);
        connect(m_recordings->export_button, &QPushButton::clicked, this,
                &RecordingJournalPresenter::_exportSelected);
        connect(m_recordings->delete_button, &QPushButton::clicked, this,
                &RecordingJournalPresenter::_deleteSelected);
        // The dialog is the context object, so this connection ends with it. With the presenter as
        // context, each reopening would add a handler and one export would be reported several
        // times.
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
    // Finishing a load and collecting the summaries can block the window. The scope guard puts the
    // cursor back however the function is left.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    // A journal still being recovered is listed as the recording on the plot once it is in, not as
    // one that could be opened, saved or deleted meanwhile.
    m_recording->finishLoading();
    std::vector<RecordingsDialog::Row> rows;
    // The journal this run writes is the recording on the plot: listed as that, since its writer
    // holds it and nothing else may open it.
    if (const RecordingJournal *journal = m_recording->journal(); journal && m_recording->startTime()) {
        RecordingsDialog::Row row;
        row.kind = RecordingsDialog::Kind::Live;
        row.path = journal->path();
        row.start = QDateTime::fromMSecsSinceEpoch(qint64(*m_recording->startTime() * 1000.0));
        const QString &product = m_recording->stageProductId();
        // A serial number of 0 counts as unknown and only the product is shown; product X with
        // serial 42 reads "X (42)".
        row.stage = m_recording->stageSerialNo() != 0
                        ? QStringLiteral("%1 (%2)").arg(product).arg(m_recording->stageSerialNo())
                        : product;
        row.readings = qint64(journal->appended());
        // Elapsed time of the last reading. The test for an empty recording keeps size() - 1 from
        // becoming an index outside it.
        row.duration = m_recording->size() != 0 ? m_recording->reading(m_recording->size() - 1).elapsed : 0.0;
        row.saved = m_recording->unsavedReadings() == 0;
        rows.push_back(row);
    }
    for (const RecordingJournalStore::Summary &summary : m_store->summaries()) {
        // The live recording's journal is in the store's summaries too; without this it would
        // appear a second time as one that can be opened or deleted.
        if (summary.path == m_recording->journalPath())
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
        // The start of a damaged recording is not known, so the row carries the time the file was
        // last modified; _deleteSelected() words its question to match.
        row.start = damaged.modified;
        row.bytes = damaged.size;
        rows.push_back(row);
    }
    m_recordings->setRows(rows);
}

void RecordingJournalPresenter::_openSelected() {
    if (!m_recordings)
        return;
    const RecordingsDialog::Row *row = m_recordings->selectedRow();
    if (!row)
        return;
    if (row->kind == RecordingsDialog::Kind::Live) {
        // Going back to the live recording only means closing the one shown for reading. When none
        // is shown, nothing changes on the plot.
        closeViewed();
    } else if (row->kind == RecordingsDialog::Kind::Kept) {
        // Copied, because openForReading() may ask a question, and while that is open the rows can
        // be replaced or the dialog deleted, leaving `row` dangling.
        const QString path = row->path;
        openForReading(path);
        // Declined: the list stays. Shown once it is read in.
        if (!m_recordings || (!m_viewed && !m_opening))
            return;
    } else {
        // A damaged file cannot be shown, so the list stays open.
        return;
    }
    m_recordings->close();
}

void RecordingJournalPresenter::openForReading(const QString &path) {
    // A recovery still being read has to land first, or the count of unsaved readings below would
    // miss it.
    m_recording->finishLoading();
    // Asked only on leaving the live recording. Once another one is shown or being read, changing
    // to a third needs no new consent.
    if (m_recording->unsavedReadings() > 0 && !m_viewed && !m_opening) {
        const QString text =
            tr("The recording on the plot is not saved. It goes on in the background while "
               "you look at the other one, and comes back when you close that (File > "
               "Recordings, Open on the live recording).");
        if (!GraphDialogs::confirm(m_recordings ? static_cast<QWidget *>(m_recordings) : m_window.data(),
                                   tr("Open Recording?"), text))
            return;
    }
    // Read on the pool, as a recovery is; shown once it is in.
    m_opening = std::make_unique<Recording>(m_pool);
    QPointer<RecordingJournalPresenter> self(this);
    // Identifies this request. If closeViewed() or another openForReading() changes m_opening
    // before the reading ends, the comparison fails and the late result is ignored. The lambda
    // compares the pointer and never dereferences it.
    Recording *opening = m_opening.get();
    opening->openForReadingInBackground(path, [self, opening, path](const Recording::Reopened *opened) {
        if (self && self->m_opening.get() == opening)
            self->_opened(path, opened);
    });
}

void RecordingJournalPresenter::_opened(const QString &path, const Recording::Reopened *opened) {
    // Takes ownership out of m_opening at once, so a failure as well as a success leaves no open
    // marked as in progress.
    std::unique_ptr<Recording> viewed = std::move(m_opening);
    if (!opened) {
        // Not deleted here: this runs inside the recording's own landing.
        viewed.release()->deleteLater();
        emit message_signal(tr("The recording could not be opened from %1").arg(path));
        return;
    }
    log_message(lcJournal(),
                QStringLiteral("Showing %1 readings from %2 for reading").arg(opened->readings).arg(path));
    const QString start = startText(opened->header.start_time);
    // The plot lets go of the one shown before it goes.
    std::unique_ptr<Recording> before = std::exchange(m_viewed, std::move(viewed));
    // The previous recording is destroyed as soon as this signal returns. Receivers must therefore
    // change over inside their slot; a queued connection would leave them with a pointer to a
    // deleted recording.
    emit view_recording_signal(m_viewed.get(),
                               tr("Recording from %1 (read-only; the live recording goes on)").arg(start));
    before.reset();
    emit message_signal(tr("Showing the recording from %1. To go back, open the live recording in File > "
                           "Recordings.")
                            .arg(start));
}

// Also abandons a recording that is still being read. The signal and the message come only if one
// was really shown, so calling this at any time is harmless.
void RecordingJournalPresenter::closeViewed() {
    m_opening.reset();
    if (!m_viewed)
        return;
    // The null pointer tells receivers to show the live recording again; it has to be sent while
    // m_viewed still exists.
    emit view_recording_signal(nullptr, QString());
    m_viewed.reset();
    emit message_signal(tr("The live recording is on the plot again."));
}

void RecordingJournalPresenter::_exportSelected() {
    if (!m_recordings)
        return;
    // Fetched before the file dialog opens, so the export is for the row that was selected when
    // the button was pressed.
    const QString path = m_recordings->selectedPath();
    if (path.isEmpty())
        return;
    QString file =
        GraphDialogs::saveFile(m_recordings, tr("Save Recording"), m_export_dir,
                               QStringLiteral("CSV (Comma delimited) (*.csv);;Text (Tab delimited) (*.txt)"));
    if (file.isEmpty())
        return;
    // Only a name without any suffix is extended: "run" becomes "run.csv", while "run.txt" and
    // "run.1" stay as they are.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".csv");
    // Remembered so that the next export dialog opens in the same folder.
    m_export_dir = QFileInfo(file).absolutePath();
    // The outcome arrives later through exportFinished, which showRecordings() has connected.
    m_store->exportRecording(path, file);
}

void RecordingJournalPresenter::_deleteSelected() {
    if (!m_recordings)
        return;
    const RecordingsDialog::Row *row = m_recordings->selectedRow();
    if (!row)
        return;
    // The journal of the live recording is still being written, so it cannot be deleted from the
    // list.
    if (row->kind == RecordingsDialog::Kind::Live)
        return;
    // Path and time are copied out of the row, as the pointer may no longer be valid after the
    // confirmation.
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
