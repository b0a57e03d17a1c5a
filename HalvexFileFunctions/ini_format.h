#pragma once

// The INI dialect that Python's configparser reads with its default settings, so profiles pass
// between this library, the maker's other tools and users' scripts unchanged.

#include <QMap>
#include <QString>

using IniSection = QMap<QString, QString>;     // key -> value
using IniProfile = QMap<QString, IniSection>;  // section name -> keys

// The section whose keys every other section inherits.
inline const QString INI_DEFAULT_SECTION = QStringLiteral("DEFAULT");

// Parses INI text: "[section]" headers, "key = value" or "key: value" options, indented continuation
// lines, "#" and ";" comment lines, keys lower-cased, DEFAULT keys inherited, "%(key)s" and "%%"
// interpolated. The DEFAULT section is listed when it holds keys. Parse errors raise ValueError
// naming `source` and the line.
IniProfile parse_ini_text(const QString &text, const QString &source);

// The file text of a profile: "[section]", "key = value" lines with keys lower-cased, continuation
// lines indented by a tab, a blank line after each section, `lineBreak` ending each line. Throws
// InvalidArgumentError, naming the section and key, for any profile that would not read back the
// same (up to whitespace around values).
QString ini_text(const IniProfile &profile, const QString &lineBreak = QStringLiteral("\n"));

// Lower-casing as configparser applies it to keys (full Unicode, final sigma included).
QString ini_key(const QString &key);

// Whitespace as configparser's stripping sees it.
bool ini_is_space(QChar c);
QString ini_strip(const QString &text);
