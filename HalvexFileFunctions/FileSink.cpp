#include "HalvexFileFunctions/FileSink.h"

#include "Foundation/ErrorKinds.h"
#include "HalvexFileFunctions/os_error.h"

#include <QFile>
#include <QSaveFile>

FileSink::FileSink(const QString &path, Mode mode) : m_path(path), m_mode(mode) {
    if (mode == Mode::Replace) {
        m_saveFile = std::make_unique<QSaveFile>(path);
        // Unbuffered: the writers gather large blocks themselves, and a write that meets a full disk
        // then fails with the system's reason in write() rather than in a flush that has none.
        if (!m_saveFile->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw OSError(os_error_message(m_saveFile->errorString(), path));
        return;
    }
    m_appendFile = std::make_unique<QFile>(path);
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
        // A buffered write can report success while flushing the block before it failed.
        if (written <= 0 || file.error() != QFileDevice::NoError)
            fail(file);
        done += written;
    }
}

void FileSink::fail(QFileDevice &file) {
    const QString reason = os_error_message(file.errorString(), m_path);
    rollBack();
    throw OSError(reason);
}

void FileSink::drain(QByteArray &buffer) {
    write(buffer);
    buffer.resize(0);
}

void FileSink::finish() {
    if (m_saveFile) {
        // commit() would rename over the old file even when its own flush of the last buffered
        // block failed, so the flush is done and checked here first.
        if (!m_saveFile->flush() || m_saveFile->error() != QFileDevice::NoError)
            fail(*m_saveFile);
        if (!m_saveFile->commit())
            throw OSError(os_error_message(m_saveFile->errorString(), m_path));
        m_done = true;
        return;
    }
    if (!m_appendFile->flush() || m_appendFile->error() != QFileDevice::NoError)
        fail(*m_appendFile);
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
