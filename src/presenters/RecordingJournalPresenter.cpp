#include "presenters/RecordingJournalPresenter.h"

#include "Foundation/ErrorKinds.h"
#include "Foundation/ErrorRecord.h"
#include "HalvexWidgets/CheckableControlButton.h"
#include "util/SteadyWallClock.h"
#include "presenters/ControlPresenter.h"
#include "util/LoggingFunctions.h"
#include "views/CentralWidget.h"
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
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <algorithm>

Q_LOGGING_CATEGORY(lcJournal, "src.presenters.RecordingJournalPresenter")

namespace {

// Whether a writer of this or another running instance holds the journal.
bool inUse(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

QString startText(double start_time) {
    return QDateTime::fromMSecsSinceEpoch(qint64(start_time * 1000.0))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

RecordingJournalPresenter::RecordingJournalPresenter(ControlPresenter *control, QObject *parent,
                                                     const QString &directory)
    : QObject(parent),
      m_control(control),
      m_plot(control->plot_view),
      m_directory(directory.isEmpty() ? defaultDirectory() : directory) {
    const QDir dir(m_directory);
    for (const QString &name :
         dir.entryList({QStringLiteral("*") + QLatin1String(RecordingJournalFile::SUFFIX)}, QDir::Files))
        m_found << dir.filePath(name);
    connect(m_plot, &TemperaturePlotView::readingPlotted, this, &RecordingJournalPresenter::_onReading);
    connect(m_plot, &TemperaturePlotView::recordingCleared, this, &RecordingJournalPresenter::_onCleared);
    connect(control, &ControlPresenter::data_saved_signal, this, &RecordingJournalPresenter::_onSaved);
}

RecordingJournalPresenter::~RecordingJournalPresenter() {
    if (m_scan) {
        m_scan->wait();
        delete m_scan;
    }
    _closeJournal(true);
}

QString RecordingJournalPresenter::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/journal");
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
    if (!m_journal) {
        const double start =
            m_plot->recording_start_time.value_or(SteadyWallClock::now() - elapsed);
        QDir().mkpath(m_directory);
        const QString name = RecordingJournalFile::fileNameFor(start);
        QString path = QDir(m_directory).filePath(name);
        for (int n = 2; QFileInfo::exists(path); ++n)
            path = QDir(m_directory)
                       .filePath(name.chopped(int(qstrlen(RecordingJournalFile::SUFFIX))) +
                                 QStringLiteral("-%1").arg(n) + QLatin1String(RecordingJournalFile::SUFFIX));
        _startJournal(std::make_unique<RecordingJournal>(path, _header(start), _options()));
    }
    m_journal->append(elapsed, temperature, status);
}

RecordingJournal::Options RecordingJournalPresenter::_options() {
    RecordingJournal::Options options = journal_options;
    const quint64 generation = ++m_generation;
    // The writer's thread reports; the report is acted on here, unless this journal is gone by then.
    options.on_failure = [this, generation](const QString &reason) {
        QMetaObject::invokeMethod(
            this, [this, generation, reason] { _onFailure(generation, reason); }, Qt::QueuedConnection);
    };
    return options;
}

void RecordingJournalPresenter::_startJournal(std::unique_ptr<RecordingJournal> journal) {
    m_journal = std::move(journal);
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
    emit backup_status_signal(tr("Recording is not being backed up: %1").arg(reason));
}

void RecordingJournalPresenter::_closeJournal(bool clean) {
    if (!m_journal)
        return;
    const bool saved = m_saved >= qint64(m_journal->appended());
    m_journal->close(clean || saved, saved);
    m_journal.reset();
}

void RecordingJournalPresenter::_onCleared() {
    if (!m_journal)
        return;
    // The user let this recording go; its journal has nothing left to protect.
    m_journal->close(true, true);
    m_journal.reset();
}

void RecordingJournalPresenter::_onSaved(qint64 readings) {
    m_saved = std::max(m_saved, readings);
}

// ---- start-up scan and recovery ----

QStringList RecordingJournalPresenter::cleanUp(const QStringList &paths, const QDateTime &now,
                                               qint64 max_age_seconds, qint64 max_total_bytes) {
    struct Entry {
        QString path;
        QDateTime modified;
        qint64 size;
        bool in_use;
    };
    std::vector<Entry> entries;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.exists())
            entries.push_back({path, info.lastModified(), info.size(), inUse(path)});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.modified < b.modified; });
    qint64 total = 0;
    for (const Entry &entry : entries)
        total += entry.size;
    QStringList removed;
    const QDateTime oldest = now.addSecs(-max_age_seconds);
    for (const Entry &entry : entries) {
        if (entry.modified >= oldest && total <= max_total_bytes)
            break;
        // Another running instance writes it; it still takes its room on the disk.
        if (entry.in_use)
            continue;
        if (QFile::remove(entry.path)) {
            removed << entry.path;
            total -= entry.size;
        }
    }
    return removed;
}

void RecordingJournalPresenter::startScan() {
    if (m_scan)
        return;
    const QStringList paths = m_found;
    const qint64 maxAge = max_age_seconds;
    const qint64 maxBytes = max_total_bytes;
    m_scan = QThread::create([this, paths, maxAge, maxBytes] {
        const QStringList removed = cleanUp(paths, QDateTime::currentDateTime(), maxAge, maxBytes);
        std::vector<Candidate> found;
        QStringList empty;
        for (const QString &path : paths) {
            if (removed.contains(path) || inUse(path))
                continue;
            try {
                const RecordingJournalFile::Contents contents = RecordingJournalFile::read(path, false);
                if (contents.closed_cleanly || contents.asked)
                    continue;
                if (contents.count == 0)
                    empty << path;
                else
                    found.push_back({path, contents.header.start_time, qint64(contents.count)});
            } catch (const ValueError &) {
                // Cut off before its header was whole: nothing in it to recover.
                empty << path;
            } catch (const OSError &) {
            }
        }
        for (const QString &path : empty)
            QFile::remove(path);
        std::sort(found.begin(), found.end(),
                  [](const Candidate &a, const Candidate &b) { return a.start_time > b.start_time; });
        QMetaObject::invokeMethod(
            this,
            [this, removed, found] {
                if (!removed.isEmpty())
                    log_message(lcJournal(),
                                QStringLiteral("Removed %1 old recording journals").arg(removed.size()));
                m_candidates.assign(found.begin(), found.end());
                emit scan_finished();
                _askNext();
            },
            Qt::QueuedConnection);
    });
    m_scan->start();
}

void RecordingJournalPresenter::_askNext() {
    if (m_question || m_candidates.empty())
        return;
    const Candidate candidate = m_candidates.front();
    m_candidates.pop_front();
    // Marked before it is shown: whatever becomes of the question, it is not asked again.
    try {
        RecordingJournalFile::addMark(candidate.path, RecordingJournalFile::ASKED_MARK);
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
                                QMessageBox::NoButton, m_control->view->window());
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
    try {
        contents = RecordingJournalFile::read(path, true);
    } catch (const Error &) {
        log_traceback(lcJournal(), ErrorRecord::fromCurrentException());
        emit message_signal(tr("The recording could not be recovered from %1").arg(path));
        return;
    }
    // The recording on the plot gives way; unless it was saved, its journal stays for the next start.
    _closeJournal(false);
    m_plot->loadRecording(contents.header.start_time, contents.elapsed, contents.temperature,
                          contents.status);
    const qint64 readings = qint64(contents.count);
    log_message(lcJournal(), QStringLiteral("Recovered %1 readings from %2").arg(readings).arg(path));
    // The recovered journal goes on with the readings that follow.
    const RecordingJournalFile::Header header = contents.header;
    contents.elapsed = {};
    contents.temperature = {};
    contents.status = {};
    _startJournal(std::make_unique<RecordingJournal>(path, contents, _options()));
    emit message_signal(tr("Recovered %1 readings from %2").arg(readings).arg(startText(header.start_time)));
    emit recovered_signal(readings);
}

void RecordingJournalPresenter::discard(const QString &path) {
    log_message(lcJournal(), QStringLiteral("Discarding recording journal %1").arg(path));
    QFile::remove(path);
}
