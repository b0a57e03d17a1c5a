#pragma once

// Checks that a save location is usable, and finds a free file name.

#include <QString>

#include <optional>

// The Windows error code for an invalid file name (a macro of the same value where the Windows
// headers came first).
#ifndef ERROR_INVALID_NAME
inline constexpr int ERROR_INVALID_NAME = 123;
#endif

// The characters a file name may not hold, in the order the messages list them.
inline constexpr char16_t FORBIDDEN_FILE_NAME_CHARACTERS[] = u"\\/:*?\"<>|";

// "File name cannot contain \ / : * ? " < > |"
QString forbidden_characters_message();

// True when `name` holds one of the forbidden characters.
bool contains_forbidden_character(const QString &name);

// The extension of the final component: from its last dot on, when that dot is neither its first
// nor its last character; otherwise empty.
QString file_suffix(const QString &path);

// Checks a save directory and, when given, a file name in it. Every failing check replaces the
// message of the one before, so the last failure is the one reported. Throws InvalidArgumentError
// with that message, or OSError when create_parents is set and the directory cannot be made;
// returns true otherwise.
bool validate_save_path(const QString &file_path, const std::optional<QString> &file_name = std::nullopt,
                        bool create_parents = false);

// validate_save_path with the parent directory and the final component of a full file path.
bool validate_full_path(const QString &full_path, bool create_parents = false);

// `file_path` when nothing is there; otherwise the first free "stem (n).ext" beside it, n = 2, 3, ...
QString check_existing(const QString &file_path);

// True when the directory part of the path (the working directory when it has none) is a folder
// the user may write to.
bool _path_creatable(const QString &pathname);

// False when any component of the path is a name the system refuses outright (too long, out of
// range, or holding a NUL character), checked against the root one component at a time.
bool _pathname_valid(const QString &pathname);

// A valid path name that exists or could be created.
bool _pathExistsOrCreatable(const QString &pathname);

[[deprecated("validSaveCheck is deprecated, use validate_save_path instead")]] bool validSaveCheck(
    const QString &file_path, const QString &file_name, bool create_parents = false);
[[deprecated("validFullPathCheck is deprecated, use validate_full_path instead")]] bool validFullPathCheck(
    const QString &full_path, bool create_parents = false);
[[deprecated("checkExisting is deprecated, use check_existing instead")]] QString checkExisting(
    const QString &file_path);
