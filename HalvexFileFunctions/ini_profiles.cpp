/*
 * Stores each settings profile as one INI file in a folder per application, and runs the dialogs
 * that name and delete profiles. Paths are built from a software name and a profile name that have
 * both passed the name check, so a bad name throws before the disk is touched. Writing goes from
 * profile to text to bytes to file, and reading takes the reverse path through the system's
 * encoding. No state is kept between calls: each one works out the folder again and looks at the
 * disk as it is then.
 */
#include "HalvexFileFunctions/ini_profiles.h"

#include "Foundation/ErrorKinds.h"
#include "HalvexFileFunctions/file_output.h"
#include "HalvexFileFunctions/os_error.h"
#include "HalvexFilePathChecker/path_checker.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStringDecoder>

#include <filesystem>
#include <system_error>

namespace {

// The library's texts share one translation context, in a form lupdate reads.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(HalvexFileFunctions)
};

// Software "App" and profile "fast" give "<base>/Halvex/App/fast.ini". The profile name is checked
// here and the software name inside profile_folder, so callers need no checks of their own.
QString profilePath(const QString &software, const QString &file_name) {
    check_profile_name(file_name);
    return profile_folder(software) + QLatin1Char('/') + file_name + QStringLiteral(".ini");
}

QString missingProfile(const QString &file_name) {
    return QStringLiteral("Profile %1 does not exist.").arg(file_name);
}

// Missing parent folders are created too, and a folder that already exists is not an error. The
// error_code overload keeps std::filesystem from throwing its own exception type, so callers see
// OSError.
void makeFolder(const QString &folder) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), error);
    if (error)
        throw OSError(os_error_message(QString::fromLocal8Bit(error.message().c_str()), folder));
}

}  // namespace

void check_profile_name(const QString &name) {
    if (name.isEmpty())
        throw InvalidArgumentError(QStringLiteral("No profile name given."));
    // As a software name, ".." would turn "<base>/Halvex/.." into the base folder itself, and "."
    // would put profiles directly in "Halvex".
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        throw InvalidArgumentError(QStringLiteral("Invalid name: %1").arg(name));
    if (contains_forbidden_character(name))
        throw InvalidArgumentError(forbidden_characters_message());
    if (name.contains(QChar(u'\0')))
        throw InvalidArgumentError(QStringLiteral("A name cannot contain a NUL character"));
}

QString profile_folder(const QString &software) {
    check_profile_name(software);
    // A variable that is unset and one that is set but empty both give an empty string here, so
    // both take the fallback.
    QString base = qEnvironmentVariable("LOCALAPPDATA");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::fromNativeSeparators(base) + QStringLiteral("/Halvex/") + software;
}

void write_ini_file(const QString &software, const QString &file_name, const IniProfile &config_dict) {
    const QString path = profilePath(software, file_name);
    // The text is built and encoded before the folder is made, so a profile that ini_text refuses
    // leaves neither a file nor a new folder behind.
    const QByteArray bytes =
        encode_file_text(ini_text(config_dict, QString::fromLatin1(platform_line_break())));
    makeFolder(profile_folder(software));
    save_bytes_to_file(bytes, path);
}

IniProfile read_ini_file(const QString &software, const QString &file_name, IniValues values) {
    const QString path = profilePath(software, file_name);
    QFile file(path);
    // A directory that happens to be called "<name>.ini" also counts as a missing profile.
    if (!QFileInfo(path).isFile())
        throw FileNotFoundError(missingProfile(file_name));
    if (!file.open(QIODevice::ReadOnly))
        throw OSError(os_error_message(file.errorString(), path));
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before a failure, so without this check a partly read file
    // would be parsed as a whole one.
    if (file.error() != QFileDevice::NoError)
        throw OSError(os_error_message(file.errorString(), path));
    // A byte-order mark is kept as a character, as the profile's other readers see it.
    QStringDecoder decoder(QStringConverter::System,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // decode returns a lazy object, and the conversion to QString does the work. hasError means
    // something only after this line.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw UnicodeDecodeError(QStringLiteral("%1 is not in the system's file encoding").arg(path));
    return parse_ini_text(text, path, values);
}

QStringList get_ini_file_list(const QString &software) {
    const QString folder = profile_folder(software);
    const QFileInfo info(folder);
    if (!info.exists())
        return {};
    if (!info.isDir())
        throw OSError(os_error_message(QStringLiteral("Not a directory"), folder));
    QStringList names;
    // Without the Hidden flag, hidden profiles would be left out although read_ini_file can open
    // them by name.
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        const QString name = it.nextFileInfo().fileName();
        // The four characters of ".ini" are cut off, so "fast.ini" is listed as "fast", the form
        // the other functions take.
        if (file_suffix(name) == QLatin1String(".ini"))
            names << name.chopped(4);
    }
    return names;
}

QString get_profile_name(QWidget *parent, const QString &software) {
    QStringList characters;
    for (const char16_t c : std::u16string_view(FORBIDDEN_FILE_NAME_CHARACTERS))
        characters << QString(QChar(c));
    bool accepted = false;
    const QString name = QInputDialog::getText(
        parent, Text::tr("Set Profile Name"),
        Text::tr("Settings profile name (cannot contain %1):").arg(characters.join(QLatin1Char(' '))),
        QLineEdit::Normal, QString(), &accepted);
    // A cancelled dialog also gives an empty name, so this test must come before the empty check
    // or cancelling would throw.
    if (!accepted)
        return {};
    if (name.isEmpty())
        throw InvalidArgumentError(QStringLiteral("No profile name given."));

    const QString folder = profile_folder(software);
    // A new user has no profile folder yet.
    try {
        // Either check may reject the name with InvalidArgumentError, which becomes OSError here.
        // The profile_folder call stays outside the try, so a bad software name still reaches the
        // caller as InvalidArgumentError.
        validate_save_path(folder, name, true);
        check_profile_name(name);
    } catch (const InvalidArgumentError &error) {
        throw OSError(error.message());
    }
    // Agreeing to overwrite only returns the name; the old file stays until the caller writes the
    // profile.
    if (QFileInfo::exists(folder + QLatin1Char('/') + name + QStringLiteral(".ini"))) {
        const auto answer =
            QMessageBox::question(parent, Text::tr("Overwrite Profile?"),
                                  Text::tr("Settings profile with this name already exist, do you "
                                           "want to overwrite the existing profile?"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return {};
    }
    return name;
}

bool delete_ini_file(QWidget *parent, const QString &software, const QString &file_name) {
    // Built before the question, so an invalid name throws without showing a dialog.
    const QString path = profilePath(software, file_name);
    const auto answer =
        QMessageBox::question(parent, Text::tr("Delete Profile?"),
                              Text::tr("Are you sure you want to delete the settings profile: ") + file_name,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;
    QFile file(path);
    // Tested after the answer, so a profile that vanished while the dialog was open is reported as
    // missing.
    if (!QFileInfo(path).isFile())
        throw FileNotFoundError(missingProfile(file_name));
    if (!file.remove())
        throw OSError(os_error_message(file.errorString(), path));
    return true;
}

void writeConfigFile(const QString &software, const QString &file_name, const IniProfile &config_dict) {
    qWarning("writeConfigFile is deprecated, please use write_ini_file instead.");
    write_ini_file(software, file_name, config_dict);
}

// Reads interpolated values, which may not be writable again: "100%%" in the file comes back as
// "100%", and write_ini_file refuses the lone "%". Code that writes the profile back needs
// read_ini_file with IniValues::Raw.
IniProfile readConfigFile(const QString &software, const QString &file_name) {
    qWarning("readConfigFile is deprecated, please use read_ini_file instead.");
    return read_ini_file(software, file_name);
}

QStringList getConfigList(const QString &software) {
    qWarning("getConfigList is deprecated, please use get_ini_file_list instead.");
    return get_ini_file_list(software);
}

QString getProfileName(QWidget *parent, const QString &software) {
    qWarning("getProfileName is deprecated, please use get_profile_name instead.");
    return get_profile_name(parent, software);
}

bool deleteConfigFile(QWidget *parent, const QString &software, const QString &file_name) {
    qWarning("deleteConfigFile is deprecated, please use delete_ini_file instead.");
    return delete_ini_file(parent, software, file_name);
}
