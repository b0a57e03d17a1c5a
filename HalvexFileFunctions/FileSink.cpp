/*
 * Carries bytes to disk in two ways behind one write(), choosing by which of the two file pointers
 * the constructor filled. In both, write() and drain() may run many times, then finish() settles
 * the result. m_done records that the outcome is decided; until then the destructor rolls back, so
 * an exception between construction and finish() undoes the work.
 */
#include "HalvexFileFunctions/FileSink.h"

#include "Foundation/ErrorKinds.h"
#include "HalvexFileFunctions/os_error.h"

#include <QFile>
#include <QSaveFile>

FileSink::FileSink(const QString &path, Mode mode) : m_path(path), m_mode(mode) {
    if (mode == Mode::Replace) {
        m_saveFile = std::make_unique<QSaveFile>(path);
        if (!m_saveFile->open(QIODevice::WriteOnly))
            throw OSError(os_error_message(m_saveFile->errorString(), path));
        return;
    }
    m_appendFile = std::make_unique<QFile>(path);
    // Asked before open(), which creates a missing file; rollBack() needs the answer to choose
    // between cutting back and removing.
    m_existed = m_appendFile->exists();
    if (!m_appendFile->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw OSError(os_error_message(m_appendFile->errorString(), path));
    m_oldSize = m_appendFile->size();
}

FileSink::~FileSink() {
    if (!m_done)
        rollBack();
}

void FileSink::write(const QByteArray &bytes) {
    QFileDevice &file = m_saveFile ? static_cast<QFileDevice &>(*m_saveFile) : *m_appendFile;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        // A short write is continued from `done`; zero counts as failure, or the loop would never
        // end.
        if (written <= 0)
            throw OSError(os_error_message(file.errorString(), m_path));
        done += written;
    }
}

void FileSink::drain(QByteArray &buffer) {
    write(buffer);
    buffer.resize(0);
}

void FileSink::finish() {
    if (m_saveFile) {
        // commit() flushes, syncs and renames; a failed commit removes the temporary file.
        if (!m_saveFile->commit())
            throw OSError(os_error_message(m_saveFile->errorString(), m_path));
        m_done = true;
        return;
    }
    if (!m_appendFile->flush())
        throw OSError(os_error_message(m_appendFile->errorString(), m_path));
    m_appendFile->close();
    if (m_appendFile->error() != QFileDevice::NoError)
        throw OSError(os_error_message(m_appendFile->errorString(), m_path));
    m_done = true;
}

void FileSink::cancel() {
    if (!m_done)
        rollBack();
}

void FileSink::rollBack() {
    // Set first, so the destructor does nothing after an explicit cancel().
    m_done = true;
    if (m_saveFile) {
        m_saveFile->cancelWriting();
        m_saveFile.reset();  // discards the temporary file
        return;
    }
    m_appendFile->close();
    if (m_existed)
        QFile::resize(m_path, m_oldSize);
    else
        QFile::remove(m_path);
}
