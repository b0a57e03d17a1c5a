/*
 * Tidies paths as plain text, then asks the file system about them. validate_full_path splits a
 * path and hands both halves to validate_save_path, which keeps the last failure message, may
 * create folders, and uses _path_creatable to test for write access. check_existing uses
 * file_suffix to number a name that is taken. Nothing is stored between calls, so an answer holds
 * only for the moment it was given.
 */
#include "HalvexFilePathChecker/path_checker.h"

#include "Foundation/ErrorKinds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtGlobal>

#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The path with repeated separators, "." components and a trailing separator removed; an empty
// path reads as ".". ".." is kept: it may cross a link.
QString purePath(const QString &path) {
    // Backslashes turn into slashes on Windows only; elsewhere they are ordinary name characters.
    // "/tmp//./out/" splits into tmp and out and comes back as "/tmp/out", while "/" leaves no
    // parts and stays "/".
    const QString unified = QDir::fromNativeSeparators(path);
    const bool absolute = unified.startsWith(QLatin1Char('/'));
    QStringList parts;
    for (const QString &part : unified.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part != QLatin1String("."))
            parts << part;
    }
    const QString joined = parts.join(QLatin1Char('/'));
    if (absolute)
        return QLatin1Char('/') + joined;
    return joined.isEmpty() ? QStringLiteral(".") : joined;
}

// Joins like a path value does: an empty name adds nothing, an absolute one replaces the directory.
QString joinPath(const QString &directory, const QString &name) {
    if (name.isEmpty())
        return directory;
    // For "." the name stands alone, so _path_creatable later finds no directory part and falls
    // back to the working directory.
    if (name.startsWith(QLatin1Char('/')) || directory == QLatin1String("."))
        return name;
    return directory.endsWith(QLatin1Char('/')) ? directory + name : directory + QLatin1Char('/') + name;
}

// Everything before the last separator, as the system's dirname gives it.
QString directoryPart(const QString &pathname) {
    const QString unified = QDir::fromNativeSeparators(pathname);
    const qsizetype slash = unified.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    QString head = unified.left(slash + 1);
    // Trailing separators go, but a lone "/" stays: "a//b" gives "a", "/b" gives "/".
    while (head.size() > 1 && head.endsWith(QLatin1Char('/')))
        head.chop(1);
    return head;
}

// QFileInfo::exists follows links and is false for a link whose target is gone; isSymLink still
// counts that name as taken.
bool isLinkOrExists(const QString &path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

QString forbidden_characters_message() {
    QStringList characters;
    // The view ends before the array's terminating NUL; looping over the array itself would list
    // that NUL as a forbidden character.
    for (const char16_t c : std::u16string_view(FORBIDDEN_FILE_NAME_CHARACTERS))
        characters << QString(QChar(c));
    return QStringLiteral("File name cannot contain ") + characters.join(QLatin1Char(' '));
}

bool contains_forbidden_character(const QString &name) {
    for (const char16_t c : std::u16string_view(FORBIDDEN_FILE_NAME_CHARACTERS)) {
        if (name.contains(QChar(c)))
            return true;
    }
    return false;
}

QString file_suffix(const QString &path) {
    const QString unified = QDir::fromNativeSeparators(path);
    // With no slash lastIndexOf gives -1, so mid(0) keeps the whole text. "run.tar.gz" yields
    // ".gz"; ".profile" and "run." yield nothing.
    const QString name = unified.mid(unified.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && dot < name.size() - 1)
        return name.mid(dot);
    return {};
}

// The name checks run even after the directory has failed: for a missing folder "out" and the name
// "a.csv", "Save directory does not exist" is replaced by "Save path is not writable", since
// _path_creatable finds no folder either. Folders made here stay when a later check throws.
bool validate_save_path(const QString &file_path, const std::optional<QString> &file_name,
                        bool create_parents) {
    QString message;
    const QString directory = purePath(file_path);
    if (directory == QLatin1String("."))
        message = QStringLiteral("No save directory entered");
    if (!QFileInfo(directory).isDir()) {
        if (create_parents) {
            std::error_code error;
            // The error_code overload reports a failure instead of throwing filesystem_error, so
            // it can be turned into an OSError, which ends the call before the name checks.
            std::filesystem::create_directories(std::filesystem::path(directory.toStdU16String()), error);
            if (error) {
                throw OSError(QStringLiteral("%1: '%2'")
                                  .arg(QString::fromLocal8Bit(error.message().c_str()), directory));
            }
        } else {
            message = QStringLiteral("Save directory does not exist");
        }
    }
    if (file_name) {
        if (file_name->isEmpty())
            message = QStringLiteral("No file name entered");
        if (contains_forbidden_character(*file_name))
            message = forbidden_characters_message();
        if (!_path_creatable(joinPath(directory, *file_name)))
            message = QStringLiteral("Save path is not writable");
    }
    if (!message.isEmpty())
        throw InvalidArgumentError(message);
    return true;
}

bool validate_full_path(const QString &full_path, bool create_parents) {
    const QString pure = purePath(full_path);
    const qsizetype slash = pure.lastIndexOf(QLatin1Char('/'));
    const QString name = pure.mid(slash + 1);
    QString parent = slash < 0 ? QStringLiteral(".") : pure.left(slash);
    // "/data.csv" has its slash at 0, so left(0) is empty; without this the parent would read as
    // "." and count as no directory.
    if (slash == 0)
        parent = QStringLiteral("/");
    return validate_save_path(parent, name, create_parents);
}

QString check_existing(const QString &file_path) {
    if (!isLinkOrExists(file_path))
        return file_path;
    const QString unified = QDir::fromNativeSeparators(file_path);
    const qsizetype slash = unified.lastIndexOf(QLatin1Char('/'));
    // The slash stays with the directory, so a candidate is plain concatenation: "out/run.csv"
    // splits into "out/", "run" and ".csv", and tries "out/run (2).csv", then "out/run (3).csv".
    const QString directory = slash < 0 ? QString() : unified.left(slash + 1);
    const QString name = unified.mid(slash + 1);
    const QString suffix = file_suffix(name);
    const QString stem = name.left(name.size() - suffix.size());
    for (qint64 n = 2;; ++n) {
        const QString candidate = directory + QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
        if (!isLinkOrExists(candidate))
            return candidate;
    }
}

bool _path_creatable(const QString &pathname) {
    QString directory = directoryPart(pathname);
    if (directory.isEmpty())
        directory = QDir::currentPath();
#ifdef Q_OS_WIN
    const QFileInfo info(directory);
    return info.isDir() && info.isWritable();
#else
    // Write access to a regular file is no room for a new one.
    return QFileInfo(directory).isDir() && ::access(QFile::encodeName(directory).constData(), W_OK) == 0;
#endif
}

// Each component is tried directly under the root, not under its real parent, so missing folders
// do not matter: only the error the system gives for the name itself counts.
bool _pathname_valid(const QString &pathname) {
    // A NUL ends the name early at the system call, so no such path can be meant.
    if (pathname.isEmpty() || pathname.contains(QChar(u'\0')))
        return false;
#ifdef Q_OS_WIN
    QString rest = pathname;
    if (rest.size() >= 2 && rest.at(1) == QLatin1Char(':'))
        rest = rest.mid(2);
    QString root = qEnvironmentVariable("HOMEDRIVE", QStringLiteral("C:"));
    const QChar separator = QLatin1Char('\\');
#else
    const QString &rest = pathname;
    QString root = QStringLiteral("/");
    const QChar separator = QLatin1Char('/');
#endif
    if (!QFileInfo(root).isDir())
        return false;
    while (root.endsWith(separator))
        root.chop(1);
    root += separator;

    for (const QString &part : rest.split(separator)) {
        const QString candidate = root + part;
#ifdef Q_OS_WIN
        if (GetFileAttributesW(reinterpret_cast<const wchar_t *>(candidate.utf16())) ==
                INVALID_FILE_ATTRIBUTES &&
            GetLastError() == ERROR_INVALID_NAME)
            return false;
#else
        struct stat status;
        // errno is read in the same condition, before another call can change it. ENOENT is no
        // failure here, so a name not yet in use passes.
        if (::lstat(QFile::encodeName(candidate).constData(), &status) != 0 &&
            (errno == ENAMETOOLONG || errno == ERANGE))
            return false;
#endif
    }
    return true;
}

bool _pathExistsOrCreatable(const QString &pathname) {
    return _pathname_valid(pathname) && (QFileInfo::exists(pathname) || _path_creatable(pathname));
}

// The name is a plain QString here, so a caller cannot skip the name checks by leaving it out.
bool validSaveCheck(const QString &file_path, const QString &file_name, bool create_parents) {
    qWarning("validSaveCheck is deprecated, use validate_save_path instead");
    return validate_save_path(file_path, file_name, create_parents);
}

bool validFullPathCheck(const QString &full_path, bool create_parents) {
    qWarning("validFullPathCheck is deprecated, use validate_full_path instead");
    return validate_full_path(full_path, create_parents);
}

QString checkExisting(const QString &file_path) {
    qWarning("checkExisting is deprecated, use check_existing instead");
    return check_existing(file_path);
}
