#pragma once

// Named settings profiles: one INI file per profile in a folder per application, under
// %LOCALAPPDATA%/Halvex (or the platform's generic data folder where that variable is not set).

#include "HalvexFileFunctions/ini_format.h"

#include <QString>
#include <QStringList>

class QWidget;

// The folder holding the profiles of `software`. InvalidArgumentError for a software name that is
// not a plain folder name.
QString profile_folder(const QString &software);

// Throws InvalidArgumentError unless `name` is a plain file name: not empty, not "." or "..", none
// of the characters a file name cannot contain.
void check_profile_name(const QString &name);

// Writes or replaces the profile, creating its folder when missing. Values are raw, as a raw read
// gives them. InvalidArgumentError, with nothing written, for a profile that would not read back
// the same.
void write_ini_file(const QString &software, const QString &file_name, const IniProfile &config_dict);

// FileNotFoundError "Profile <file_name> does not exist." when it is missing. A raw read gives what
// write_ini_file takes to write the profile back.
IniProfile read_ini_file(const QString &software, const QString &file_name,
                         IniValues values = IniValues::Interpolated);

// The names of the ".ini" files of the profile folder, without the extension, in the folder's own
// order; empty when the folder does not exist yet.
QStringList get_ini_file_list(const QString &software);

// Asks for a new profile name. Empty when the user cancels or declines to overwrite; throws
// InvalidArgumentError "No profile name given." for an empty answer and OSError for a name that
// cannot be saved.
QString get_profile_name(QWidget *parent, const QString &software);

// Asks, then deletes. False when the user declines; FileNotFoundError when the profile is missing.
bool delete_ini_file(QWidget *parent, const QString &software, const QString &file_name);

[[deprecated("writeConfigFile is deprecated, please use write_ini_file instead.")]] void writeConfigFile(
    const QString &software, const QString &file_name, const IniProfile &config_dict);
[[deprecated("readConfigFile is deprecated, please use read_ini_file instead.")]] IniProfile readConfigFile(
    const QString &software, const QString &file_name);
[[deprecated("getConfigList is deprecated, please use get_ini_file_list instead.")]] QStringList
getConfigList(const QString &software);
[[deprecated("getProfileName is deprecated, please use get_profile_name instead.")]] QString getProfileName(
    QWidget *parent, const QString &software);
[[deprecated("deleteConfigFile is deprecated, please use delete_ini_file instead.")]] bool deleteConfigFile(
    QWidget *parent, const QString &software, const QString &file_name);
