#pragma once

// The INI dialect that Python's configparser reads with its default settings, so profiles pass
// between this library, the maker's other tools and users' scripts unchanged.

#include "HalvexFileFunctions/OrderedMap.h"

#include <QString>

using IniSection = OrderedMap<QString, QString>;     // key -> value
using IniProfile = OrderedMap<QString, IniSection>;  // section name -> keys

// The section whose keys every other section inherits.
inline const QString INI_DEFAULT_SECTION = QStringLiteral("DEFAULT");

// Longest value that "%(key)s" references may build: the nesting depth alone does not bound it, and
// a few hundred bytes of references can fan out to hundreds of millions of characters.
inline constexpr qsizetype INI_MAX_INTERPOLATED_LENGTH = 64 * 1024;
// All the interpolation of one profile together, for files with many sections inheriting such
// values.
inline constexpr qsizetype INI_MAX_INTERPOLATED_TOTAL = 16 * 1024 * 1024;

// Which values a read gives. Interpolated: as the profile's users see them ("%%" read as "%",
// "%(key)s" replaced). Raw: as the file holds them, which is what writing the profile back takes,
// as in configparser, where an interpolated "%" cannot be set again either.
enum class IniValues { Interpolated, Raw };

// Parses INI text: "[section]" headers, "key = value" or "key: value" options, indented continuation
// lines, "#" and ";" comment lines, keys lower-cased, DEFAULT keys inherited. Sections come in file
// order, DEFAULT first when it holds keys; each section's own keys in file order, then the DEFAULT
// keys it does not override. Every value is interpolated ("%(key)s" and "%%"), also for a raw read,
// so a file either reader would refuse is refused by both. Parse and interpolation errors, and
// values longer than INI_MAX_INTERPOLATED_LENGTH once interpolated, raise ValueError naming
// `source` or the section and option.
IniProfile parse_ini_text(const QString &text, const QString &source,
                          IniValues values = IniValues::Interpolated);

// The file text of a profile, sections and keys in the given order with DEFAULT first: "[section]",
// "key = value" lines with keys lower-cased, continuation lines indented by a tab, a blank line
// after each section, `lineBreak` ending each line. Values are raw: "%%" and "%(key)s" are written
// as given. Throws InvalidArgumentError, naming the section and key, for a lone "%" and for any
// profile that would not read back raw as given (up to whitespace around values) or that the
// reader would refuse.
QString ini_text(const IniProfile &profile, const QString &lineBreak = QStringLiteral("\n"));

// Lower-casing as configparser applies it to keys (full Unicode, final sigma included).
QString ini_key(const QString &key);

// Whitespace as configparser's stripping sees it.
bool ini_is_space(QChar c);
QString ini_strip(const QString &text);
