#include "models/RecordingJournalStore.h"

#include "Foundation/ErrorKinds.h"
#include "Foundation/ErrorRecord.h"
#include "HalvexFileFunctions/DelimitedStreamWriter.h"
#include "util/LoggingFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRunnable>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <span>

Q_LOGGING_CATEGORY(lcJournalStore, "src.models.RecordingJournalStore")

namespace {

// Damage and journals left alone are worth a line at WARNING in the log.
void warn(const QString &text) {
    qCWarning(lcJournalStore).noquote() << text;
}

// Looks at the folder itself only, not below it, so journals moved to its `damaged` subfolder are
// not listed again. A folder that does not exist gives an empty list.
QStringList journalsIn(const QString &directory) {
    QStringList paths;
    const QDir dir(directory);
    for (const QString &name :
         dir.entryList({QStringLiteral("*") + QLatin1String(RecordingJournalFile::SUFFIX)}, QDir::Files))
        paths << dir.filePath(name);
    return paths;
}

// A free name for `name` in `directory`: "-2", "-3", ... before the suffix when it is taken.
QString freePath(const QString &directory, const QString &name) {
    const QDir dir(directory);
    QString path = dir.filePath(name);
    const QString stem = name.endsWith(QLatin1String(RecordingJournalFile::SUFFIX))
                             ? name.chopped(int(qstrlen(RecordingJournalFile::SUFFIX)))
                             : name;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path =
            dir.filePath(stem + QStringLiteral("-%1").arg(n) + QLatin1String(RecordingJournalFile::SUFFIX));
    return path;
}

// Moves a journal that cannot be read out of the way, keeping its bytes. Returns the new path.
QString setAside(const QString &directory, const QString &path) {
    const QString damaged = QDir(directory).filePath(QStringLiteral("damaged"));
    QDir().mkpath(damaged);
    const QString to = freePath(damaged, QFileInfo(path).fileName());
    return QFile::rename(path, to) ? to : QString();
}

// The start of a journal whose header cannot be trusted: the one its name tells, unless the clock
// was wrong then; otherwise its last write, made about when its last reading came, less that
// reading's seconds.
double salvagedStartTime(double named, double written, const RecordingJournalFile::Contents &counted) {
    if (RecordingJournalFile::plausibleStartTime(named))
        return named;
    const double fromReadings = written - counted.last_elapsed;
    if (counted.count > 0 && std::isfinite(counted.last_elapsed) && counted.last_elapsed >= 0.0 &&
        RecordingJournalFile::plausibleStartTime(fromReadings))
        return fromReadings;
    return written;
}

// A journal whose header is damaged: its original goes to the damaged folder, and when blocks
// can still be read, a journal with a new header takes its place. Returns whether one did.
bool salvage(const QString &directory, const QString &path) {
    warn(
        QStringLiteral("Recording journal %1 has a damaged header; recovering it from its blocks").arg(path));
    const QString aside = setAside(directory, path);
    if (aside.isEmpty()) {
        warn(QStringLiteral("Cannot move recording journal %1 aside; left as it is").arg(path));
        return false;
    }
    const double named = RecordingJournalFile::startTimeFromName(QFileInfo(path).fileName());
    const double written = double(QFileInfo(aside).lastModified().toMSecsSinceEpoch()) / 1000.0;
    std::size_t readings = 0;
    try {
        readings = RecordingJournalFile::rebuild(aside, path, [named, written](const auto &counted) {
            RecordingJournalFile::Header header;
            header.start_time = salvagedStartTime(named, written, counted);
            return header;
        });
    } catch (const Error &error) {
        QFile::remove(path);
        warn(error.message());
    }
    if (readings == 0) {
        warn(QStringLiteral("No readings could be read from recording journal %1; moved it to %2")
                 .arg(path, aside));
        return false;
    }
    warn(QStringLiteral("Rebuilt recording journal %1 from %2 readings in its blocks; "
                        "the original is in %3")
             .arg(path)
             .arg(readings)
             .arg(aside));
    return true;
}

}  // namespace

// The folder is listed once, so a journal named later through newJournalPath is not in m_found,
// and the scan neither offers nor deletes it.
RecordingJournalStore::RecordingJournalStore(const QString &directory, QThreadPool *pool, QObject *parent)
    : QObject(parent),
      m_directory(directory.isEmpty() ? defaultDirectory() : directory),
      m_pool(pool),
      m_found(journalsIn(m_directory)) {}

RecordingJournalStore::~RecordingJournalStore() {
    std::unique_lock lock(m_running->mutex);
    m_running->done.wait(lock, [this] { return m_running->active == 0; });
}

// The task queues its report before it counts as done, and an event for a deleted object is
// dropped: nothing reaches a store that is gone.
void RecordingJournalStore::_start(std::function<void()> task) {
    {
        std::lock_guard lock(m_running->mutex);
        ++m_running->active;
    }
    m_pool->start(QRunnable::create([running = m_running, task = std::move(task)] {
        // What escapes a task on the pool ends the program: each task reports its own failures,
        // and whatever else comes through is logged here.
        try {
            task();
        } catch (...) {
            qCCritical(lcJournalStore).noquote() << ErrorRecord::fromCurrentException().message();
        }
        std::lock_guard lock(running->mutex);
        --running->active;
        running->done.notify_all();
    }));
}

QString RecordingJournalStore::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/journal");
}

qint64 RecordingJournalStore::defaultMaxTotalBytes(qint64 free_bytes, qint64 journal_bytes) {
    if (free_bytes < 0)
        return MAX_TOTAL_BYTES;
    // Half of what would be free without the journals, but at least MAX_TOTAL_BYTES. Adding the
    // journals' own size keeps the limit steady as they grow: 100 GB free with 20 GB of journals
    // gives 60 GB, and so does 60 GB free with 60 GB of journals.
    return std::max(MAX_TOTAL_BYTES, free_bytes / 2 + std::max<qint64>(journal_bytes, 0) / 2);
}

qint64 RecordingJournalStore::freeBytes(const QString &directory) {
    // The folder is made with the first journal.
    QString existing = QDir(directory).absolutePath();
    // Climbs to the nearest folder that exists, so that the volume can be asked about before the
    // first journal; a root is its own parent, which ends the loop.
    while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing)
        existing = QFileInfo(existing).absolutePath();
    const QStorageInfo storage(existing);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

qint64 RecordingJournalStore::foundBytes() const {
    qint64 total = 0;
    for (const QString &path : m_found)
        total += QFileInfo(path).size();
    return total;
}

QString RecordingJournalStore::damagedDirectory() const {
    return QDir(m_directory).filePath(QStringLiteral("damaged"));
}

QString RecordingJournalStore::newJournalPath(double start_time) const {
    QDir().mkpath(m_directory);
    return freePath(m_directory, RecordingJournalFile::fileNameFor(start_time));
}

// A journal marked this way is no longer offered by scan, but it still counts towards the limits
// and can then be deleted by them.
void RecordingJournalStore::markAsked(const QString &path) const {
    RecordingJournalFile::addMark(path, RecordingJournalFile::ASKED_MARK);
}

RecordingJournalFile::Contents RecordingJournalStore::read(const QString &path, bool withReadings) const {
    RecordingJournalFile::Contents contents = RecordingJournalFile::read(path, withReadings);
    if (contents.skipped_readings > 0)
        warn(QStringLiteral("Skipped %1 damaged readings in recording journal %2")
                 .arg(contents.skipped_readings)
                 .arg(path));
    return contents;
}

bool RecordingJournalStore::remove(const QString &path) const {
    log_message(lcJournalStore(), QStringLiteral("Discarding recording journal %1").arg(path));
    return QFile::remove(path);
}

void RecordingJournalStore::startScan() {
    if (m_scanStarted)
        return;
    m_scanStarted = true;
    _start([this, directory = m_directory, paths = m_found, maxAge = max_age_seconds,
            maxBytes = max_total_bytes] {
        ScanResult result;
        try {
            result = scan(directory, paths, maxAge, maxBytes);
        } catch (...) {
            // Nothing is deleted on the way out of a failed scan; the next start tries again.
            warn(ErrorRecord::fromCurrentException().message());
        }
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result)] {
                m_result = result;
                emit scanFinished();
            },
            Qt::QueuedConnection);
    });
}

void RecordingJournalStore::exportRecording(const QString &journal, const QString &file) {
    _start([this, journal, file, exporter = exporter ? exporter : &RecordingJournalStore::exportTo] {
        QString error;
        std::size_t written = 0;
        try {
            written = exporter(journal, file);
        } catch (...) {
            // Out of memory too: the user is told, the program goes on.
            error = ErrorRecord::fromCurrentException().message();
            if (error.isEmpty())
                error = QStringLiteral("the data file could not be written");
        }
        if (error.isEmpty()) {
            // The file holds every reading the journal does, unless another copy of the program
            // took it up meanwhile: the journal is saved.
            try {
                RecordingJournalFile::addMark(journal, RecordingJournalFile::SAVED_MARK, written);
            } catch (const Error &failure) {
                warn(failure.message());
            }
        }
        QMetaObject::invokeMethod(
            this, [this, file, error] { emit exportFinished(file, error); }, Qt::QueuedConnection);
    });
}

std::size_t RecordingJournalStore::exportTo(const QString &journal, const QString &file) {
    // A stretch at a time: a week's journal is gigabytes.
    RecordingJournalFile::Stream stream(journal);
    std::size_t written = 0;
    DelimitedStreamWriter writer(file, {QStringLiteral("Time (s)"), QStringLiteral("Temperature (°C)")},
                                 [&stream, &written](QList<std::span<const double>> &columns) {
                                     std::span<const double> elapsed, temperature;
                                     if (!stream.next(elapsed, temperature))
                                         return false;
                                     columns = {elapsed, temperature};
                                     written += elapsed.size();
                                     return true;
                                 });
    writer.run();
    return written;
}

QStringList RecordingJournalStore::overLimits(std::vector<Entry> entries, const QDateTime &now,
                                              qint64 max_age_seconds, qint64 max_total_bytes,
                                              qint64 *left_bytes) {
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.modified < b.modified; });
    qint64 total = 0;
    for (const Entry &entry : entries)
        total += entry.size;
    QStringList removed;
    const QDateTime oldest = now.addSecs(-max_age_seconds);
    for (const Entry &entry : entries) {
        // With the oldest first, one entry that is young enough while the total fits ends the
        // search: later ones are no older and the total stays the same. An entry exactly at
        // `oldest` is not too old.
        if (entry.modified >= oldest && total <= max_total_bytes)
            break;
        // Readings no one has seen again are only deleted by the user.
        if (entry.unsaved)
            continue;
        removed << entry.path;
        // Unsaved entries stay in the total, so they can push out others. Take sizes 4, 3 and 2
        // from oldest to newest, none too old, a limit of 5 and the first unsaved: the total goes
        // 9, 6, 4 and both others are listed.
        total -= entry.size;
    }
    if (left_bytes)
        *left_bytes = total;
    return removed;
}

RecordingJournalStore::ScanResult RecordingJournalStore::scan(const QString &directory,
                                                              const QStringList &paths,
                                                              qint64 max_age_seconds,
                                                              qint64 max_total_bytes) {
    ScanResult result;
    std::vector<Entry> entries;
    for (const QString &path : paths) {
        RecordingJournalFile::Tail tail;
        try {
            tail = RecordingJournalFile::readTail(path);
        } catch (const JournalInUseError &) {
            // Another running copy writes it: neither offered nor counted here.
            continue;
        } catch (const JournalVersionError &error) {
            warn(error.message() + QStringLiteral("; left as it is"));
            continue;
        } catch (const JournalHeaderError &) {
            if (!salvage(directory, path))
                continue;
            try {
                tail = RecordingJournalFile::readTail(path);
            } catch (const Error &error) {
                warn(error.message());
                continue;
            }
        } catch (const Error &error) {
            warn(error.message());
            continue;
        }
        const QFileInfo info(path);
        Entry entry{path, info.lastModified(), info.size(), false};
        if (!tail.asked && !tail.saved) {
            // Only a journal that may be offered is read whole, to count its readings.
            try {
                const RecordingJournalFile::Contents contents = RecordingJournalFile::read(path, false);
                // Read whole once: the next start finds the marks at its end.
                if (RecordingJournalFile::cutZeroTail(path, contents)) {
                    entry.size = contents.valid_size;
                    log_message(lcJournalStore(),
                                QStringLiteral("Cut %1 zero bytes off the end of recording journal %2")
                                    .arg(contents.file_size - contents.valid_size)
                                    .arg(path));
                }
                if (contents.count == 0 && contents.skipped_readings == 0 &&
                    (contents.valid_size == contents.file_size || contents.zero_tail)) {
                    // Cut off before its first reading: nothing in it to lose.
                    QFile::remove(path);
                    continue;
                }
                if (contents.count == 0) {
                    const QString aside = setAside(directory, path);
                    warn(QStringLiteral("No readings could be read from recording journal %1; moved it to %2")
                             .arg(path, aside));
                    continue;
                }
                if (!contents.asked && !contents.saved) {
                    entry.unsaved = true;
                    result.candidates.push_back({path, contents.header.start_time, qint64(contents.count)});
                }
            } catch (const JournalInUseError &) {
                continue;
            } catch (const Error &error) {
                warn(error.message());
                continue;
            }
        }
        entries.push_back(entry);
    }
    qint64 left = 0;
    const QStringList expired =
        overLimits(entries, QDateTime::currentDateTime(), max_age_seconds, max_total_bytes, &left);
    for (const QString &path : expired) {
        if (QFile::remove(path))
            ++result.removed;
    }
    if (result.removed > 0)
        log_message(lcJournalStore(),
                    QStringLiteral("Removed %1 old recording journals").arg(result.removed));
    if (left > max_total_bytes) {
        result.over_limit_bytes = left;
        warn(QStringLiteral("Unsaved recording journals take %1 bytes, more than the %2 "
                            "kept otherwise")
                 .arg(left)
                 .arg(max_total_bytes));
    }
    std::sort(result.candidates.begin(), result.candidates.end(),
              [](const Candidate &a, const Candidate &b) { return a.start_time > b.start_time; });
    return result;
}

std::vector<RecordingJournalStore::Damaged> RecordingJournalStore::damaged() const {
    std::vector<Damaged> out;
    const QDir dir(damagedDirectory());
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files, QDir::Time))
        out.push_back({info.absoluteFilePath(), info.lastModified(), info.size()});
    return out;
}

std::vector<RecordingJournalStore::Summary> RecordingJournalStore::summaries() const {
    std::vector<Summary> out;
    // Lists the folder anew rather than using m_found, so journals made since construction are
    // included. Each is read through on the calling thread, but only to count, so its readings
    // take no memory.
    for (const QString &path : journalsIn(m_directory)) {
        try {
            const RecordingJournalFile::Contents contents = RecordingJournalFile::read(path, false);
            Summary summary;
            summary.path = path;
            summary.start_time = contents.header.start_time;
            summary.product_id = contents.header.product_id;
            summary.serial_no = contents.header.serial_no;
            summary.readings = qint64(contents.count);
            summary.duration = contents.last_elapsed - contents.first_elapsed;
            summary.saved = contents.saved;
            out.push_back(summary);
        } catch (const Error &) {
            // In use, damaged or of another version: the start-up scan speaks of those.
        }
    }
    std::sort(out.begin(), out.end(),
              [](const Summary &a, const Summary &b) { return a.start_time > b.start_time; });
    return out;
}
