/*
 * Reads and writes INI profiles by the rules of Python's configparser. parse_ini_text() first
 * gathers raw lines into sections, joins each option's lines into one text, then has readSection()
 * merge the defaults and interpolate, so references can point to options further down the file.
 * One character budget is shared by the sections of a profile. ini_text() goes the other way: it
 * checks names, keys and values, writes the text and then parses that text again, refusing a
 * profile that would come back different. The two directions share ini_key(), ini_strip() and
 * ini_is_space(), so a change to one affects both.
 */
#include "HalvexFileFunctions/ini_format.h"

#include "Foundation/ErrorKinds.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>
#include <utility>

namespace {

// Counted in nested expansions: the option being read is depth 1 and the eleventh level throws. A
// referenced value without a % is copied directly and uses no level.
constexpr int MAX_INTERPOLATION_DEPTH = 10;

// A text quoted the way the reader's error messages show it.
QString quoted(const QString &text) {
    // Single quotes unless the text holds a single quote and no double one, as Python's repr()
    // chooses: it's is shown in double quotes, while a text with both kinds gets single quotes and
    // a backslash before each inner single one.
    const QChar quote = text.contains(QLatin1Char('\'')) && !text.contains(QLatin1Char('"'))
                            ? QLatin1Char('"')
                            : QLatin1Char('\'');
    QString out = quote;
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'\\':
                out += QLatin1String("\\\\");
                break;
            case u'\n':
                out += QLatin1String("\\n");
                break;
            case u'\r':
                out += QLatin1String("\\r");
                break;
            case u'\t':
                out += QLatin1String("\\t");
                break;
            default:
                if (c == quote)
                    out += QLatin1Char('\\') + c;
                else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                    out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
                else
                    out += c;
        }
    }
    return out + quote;
}

QString rstrip(const QString &text) {
    qsizetype end = text.size();
    while (end > 0 && ini_is_space(text.at(end - 1)))
        --end;
    return text.left(end);
}

qsizetype firstNonSpace(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!ini_is_space(text.at(i)))
            return i;
    }
    return -1;
}

// Lines as a text file read with universal newlines gives them, without their line ends.
QStringList universalLines(const QString &text) {
    // Accepts \n, \r and \r\n alike. A break at the very end adds no further line, so "a\r\nb\n"
    // gives a and b, while an empty line in the middle is kept as an empty text.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            lines << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

// The options of one section while parsing, each with its list of lines; after the join in
// parse_ini_text() each list holds one text, which readSection() takes with front(). `index` gives
// the position in `options` and stays right because nothing is removed. A reference from
// operator[] is good only until another option is appended.
struct RawSection {
    QList<std::pair<QString, QStringList>> options;  // in file order
    QHash<QString, qsizetype> index;

    QStringList &operator[](const QString &name) {
        const auto found = index.constFind(name);
        if (found != index.cend())
            return options[*found].second;
        index.insert(name, options.size());
        options.append({name, {}});
        return options.last().second;
    }
    bool contains(const QString &name) const { return index.contains(name); }
};

using ValueMap = QHash<QString, QString>;

// Interpolates the values of one section as configparser does, with the same errors in the same
// order, but builds each (key, depth) expansion once and appends in place: references that fan out
// cost what they produce, not what configparser would recompute.
struct SectionInterpolation {
    const QString &section;
    const ValueMap &raw;
    qsizetype &budget;  // characters the rest of the profile may still build
    QString option;     // the option being read; configparser's errors name it and its raw value
    // Finished expansions by option and depth. The depth belongs to the key because an option that
    // nests three levels fits when reached at depth 2 but passes the limit when reached at depth
    // 9. The section's raw values do not change while this is in use, so entries stay valid.
    QHash<std::pair<QString, int>, QString> built;

    QString value(const QString &name) {
        option = name;
        const QString rawValue = raw.value(name);
        return rawValue.contains(QLatin1Char('%')) ? expand(name, rawValue, 1) : rawValue;
    }

    // Copies `rest` piece by piece, replacing references as it meets them. With b = 1, the value
    // x%(b)s appends x, finds % at 1 and ) at 4, takes the one character b as the key, appends 1
    // and goes on at 6, the end.
    QString expand(const QString &name, const QString &rest, int depth) {
        if (depth > MAX_INTERPOLATION_DEPTH) {
            throw ValueError(
                QStringLiteral("Recursion limit exceeded in value substitution: option %1 in section "
                               "%2 contains an interpolation key which cannot be substituted in %3 "
                               "steps. Raw value: %4")
                    .arg(quoted(option), quoted(section))
                    .arg(MAX_INTERPOLATION_DEPTH)
                    .arg(quoted(raw.value(option))));
        }
        const auto known = built.constFind({name, depth});
        if (known != built.cend())
            return *known;
        QString accum;
        qsizetype at = 0;
        while (at < rest.size()) {
            const qsizetype p = rest.indexOf(QLatin1Char('%'), at);
            if (p < 0) {
                append(accum, QStringView(rest).mid(at));
                break;
            }
            append(accum, QStringView(rest).mid(at, p - at));
            // A % at the very end leaves a null character here and falls through to the error
            // below.
            const QChar next = p + 1 < rest.size() ? rest.at(p + 1) : QChar();
            if (next == QLatin1Char('%')) {
                append(accum, u"%");
                at = p + 2;
            } else if (next == QLatin1Char('(')) {
                const qsizetype close = rest.indexOf(QLatin1Char(')'), p + 2);
                // The first test covers both a missing ), where close is -1, and an empty name as
                // in %()s.
                if (close <= p + 2 || close + 1 >= rest.size() || rest.at(close + 1) != QLatin1Char('s')) {
                    throw ValueError(
                        QStringLiteral("bad interpolation variable reference %1").arg(quoted(rest.mid(p))));
                }
                const QString key = ini_key(rest.mid(p + 2, close - p - 2));
                at = close + 2;
                const auto found = raw.constFind(key);
                if (found == raw.cend()) {
                    throw ValueError(
                        QStringLiteral("Bad value substitution: option %1 in section %2 contains an "
                                       "interpolation key %3 which is not a valid option name. Raw "
                                       "value: %4")
                            .arg(quoted(option), quoted(section), quoted(key), quoted(raw.value(option))));
                }
                // Going one level deeper is what ends a circular reference: a = %(a)s reaches
                // depth 11 and throws.
                append(accum, found->contains(QLatin1Char('%')) ? expand(key, *found, depth + 1) : *found);
            } else {
                throw ValueError(
                    QStringLiteral("'%' must be followed by '%' or '(', found: %1").arg(quoted(rest.mid(p))));
            }
        }
        built.insert({name, depth}, accum);
        return accum;
    }

    // Both limits are tested before the text grows. A nested expansion is charged when it is built
    // and again when it is copied into the value above, so the budget limits the work done and not
    // just the final size: with b = %%, expanding a = %(b)s costs 1 for b and 1 for a.
    void append(QString &accum, QStringView piece) {
        if (accum.size() + piece.size() > INI_MAX_INTERPOLATED_LENGTH) {
            throw ValueError(QStringLiteral("Option %1 in section %2 is longer than %3 characters once "
                                            "interpolated")
                                 .arg(quoted(option), quoted(section))
                                 .arg(INI_MAX_INTERPOLATED_LENGTH));
        }
        budget -= piece.size();
        if (budget < 0) {
            throw ValueError(QStringLiteral("The values of the profile are longer than %1 characters "
                                            "together once interpolated")
                                 .arg(INI_MAX_INTERPOLATED_TOTAL));
        }
        accum += piece;
    }
};

// A section as it reads: its own keys in file order, then the DEFAULT keys it does not override.
IniSection readSection(const QString &section, const RawSection &defaults, const RawSection *own,
                       IniValues values, qsizetype &budget) {
    // Own keys go in first and defaults only where the name is still free, so references in a
    // default value see the section's own overrides.
    QStringList names;
    ValueMap raw;
    if (own) {
        for (const auto &[name, lines] : own->options) {
            names << name;
            raw.insert(name, lines.front());
        }
    }
    for (const auto &[name, lines] : defaults.options) {
        if (!raw.contains(name)) {
            names << name;
            raw.insert(name, lines.front());
        }
    }
    SectionInterpolation interpolation{section, raw, budget, {}, {}};
    IniSection result;
    for (const QString &name : std::as_const(names)) {
        // Expanded even when raw values are wanted, so a bad reference throws in both modes.
        QString value = interpolation.value(name);
        result.insert(name, values == IniValues::Raw ? raw.value(name) : value);
    }
    return result;
}

bool isCased(QChar c) {
    return c.isLower() || c.isUpper() || c.isTitleCase();
}

// Characters ini_key() looks past when it searches for the letters around a capital sigma: marks,
// format characters, modifiers and the punctuation listed below.
bool isCaseIgnorable(QChar c) {
    switch (c.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_Enclosing:
        case QChar::Other_Format:
        case QChar::Letter_Modifier:
        case QChar::Symbol_Modifier:
            return true;
        default:
            break;
    }
    const char16_t u = c.unicode();
    return u == u'\'' || u == u'.' || u == u':' || u == u'^' || u == u'`' || u == 0x00B7 || u == 0x2018 ||
           u == 0x2019 || u == 0x2024 || u == 0x2027;
}

QString checkedKeyLabel(const QString &section, const QString &key) {
    return QStringLiteral("key %1 in section %2").arg(quoted(key), quoted(section));
}

}  // namespace

// The whitespace that Python's str.strip() removes. It takes in 0x1C to 0x1F, which
// QChar::isSpace() does not, so the two cannot be swapped.
bool ini_is_space(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || (u >= 0x1C && u <= 0x20) || u == 0x85 || u == 0xA0 || u == 0x1680 ||
           (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F ||
           u == 0x3000;
}

QString ini_strip(const QString &text) {
    const qsizetype start = firstNonSpace(text);
    return start < 0 ? QString() : rstrip(text.mid(start));
}

QString ini_key(const QString &key) {
    QString lower;
    lower.reserve(key.size());
    for (qsizetype i = 0; i < key.size(); ++i) {
        // A capital sigma ending a word lower-cases to the final form.
        if (key.at(i).unicode() == 0x03A3) {
            qsizetype before = i - 1;
            while (before >= 0 && isCaseIgnorable(key.at(before)))
                --before;
            qsizetype after = i + 1;
            while (after < key.size() && isCaseIgnorable(key.at(after)))
                ++after;
            // Final means a cased letter before and none after, with ignorable characters skipped:
            // the Σ in ΟΔΟΣ becomes ς, but a Σ standing alone becomes σ.
            const bool final =
                before >= 0 && isCased(key.at(before)) && !(after < key.size() && isCased(key.at(after)));
            lower += QChar(final ? 0x03C2 : 0x03C3);
            continue;
        }
        const qsizetype length = key.at(i).isHighSurrogate() && i + 1 < key.size() ? 2 : 1;
        lower += key.mid(i, length).toLower();
        i += length - 1;
    }
    return lower;
}

// Each line is tried in turn as blank or comment, as a continuation, as a section header and last
// as an option, and the order decides unclear cases. A duplicate or an option before the first
// header throws at once; lines that are no option are gathered and reported together at the end.
IniProfile parse_ini_text(const QString &text, const QString &source, IniValues values) {
    QList<std::pair<QString, RawSection>> sections;
    QHash<QString, qsizetype> sectionIndex;
    RawSection defaults;
    RawSection *current = nullptr;
    QString sectionName;
    std::optional<QString> optionName;
    qsizetype indentLevel = 0;
    QSet<QString> sectionsAdded;
    QSet<std::pair<QString, QString>> optionsAdded;
    QStringList errors;

    const QStringList lines = universalLines(text);
    for (qsizetype number = 1; number <= lines.size(); ++number) {
        const QString &line = lines.at(number - 1);
        const QString value = ini_strip(line);
        const bool comment = value.startsWith(QLatin1Char('#')) || value.startsWith(QLatin1Char(';'));
        if (value.isEmpty() || comment) {
            // A blank line belongs to the value being read; a comment line belongs to nothing.
            if (!comment && current && optionName && !optionName->isEmpty())
                (*current)[*optionName].append(QString());
            continue;
        }
        const qsizetype indent = firstNonSpace(line);
        // A line indented deeper than the option above continues its value whatever it looks like,
        // so an indented [x] or c = 2 becomes text. A comment was already skipped and does not end
        // the value.
        if (current && optionName && !optionName->isEmpty() && indent > indentLevel) {
            (*current)[*optionName].append(value);
            continue;
        }
        indentLevel = indent;
        // The last ] closes the name, so [a]b] names the section a]b and text after it is ignored.
        // An empty [] fails the test and is handled as an option line.
        const qsizetype close = value.lastIndexOf(QLatin1Char(']'));
        if (value.startsWith(QLatin1Char('[')) && close >= 2) {
            sectionName = value.mid(1, close - 1);
            const auto found = sectionIndex.constFind(sectionName);
            if (found != sectionIndex.cend()) {
                if (sectionsAdded.contains(sectionName)) {
                    throw ValueError(
                        QStringLiteral("While reading from %1 [line %2]: section %3 already exists")
                            .arg(quoted(source))
                            .arg(number, 2)
                            .arg(quoted(sectionName)));
                }
                current = &sections[*found].second;
                sectionsAdded.insert(sectionName);
            } else if (sectionName == INI_DEFAULT_SECTION) {
                // The default section may have several headers; their keys collect in one place,
                // and optionsAdded still refuses a repeated key.
                current = &defaults;
            } else {
                sectionIndex.insert(sectionName, sections.size());
                sections.append({sectionName, RawSection()});
                // Taken after the append, which may move the sections and leave the earlier
                // pointer dangling.
                current = &sections.last().second;
                sectionsAdded.insert(sectionName);
            }
            // Without this an indented line after the header would be added to the new section as
            // a continuation of the old option.
            optionName.reset();
            continue;
        }
        if (!current) {
            throw ValueError(QStringLiteral("File contains no section headers.\nfile: %1, line: %2\n%3")
                                 .arg(quoted(source))
                                 .arg(number)
                                 .arg(quoted(line)));
        }
        qsizetype delimiter = -1;
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value.at(i) == QLatin1Char('=') || value.at(i) == QLatin1Char(':')) {
                delimiter = i;
                break;
            }
        }
        if (delimiter < 0) {
            errors << QStringLiteral("\n\t[line %1]: %2").arg(number, 2).arg(quoted(line));
            continue;
        }
        const QString name = rstrip(value.left(delimiter));
        if (name.isEmpty())
            errors << QStringLiteral("\n\t[line %1]: %2").arg(number, 2).arg(quoted(line));
        optionName = ini_key(name);
        const std::pair<QString, QString> element{sectionName, *optionName};
        if (optionsAdded.contains(element)) {
            throw ValueError(
                QStringLiteral("While reading from %1 [line %2]: option %3 in section %4 already exists")
                    .arg(quoted(source))
                    .arg(number, 2)
                    .arg(quoted(*optionName), quoted(sectionName)));
        }
        optionsAdded.insert(element);
        (*current)[*optionName] = QStringList{ini_strip(value.mid(delimiter + 1))};
    }

    // Lines joined, trailing blank lines dropped.
    auto join = [](RawSection &section) {
        for (auto &option : section.options)
            option.second = QStringList{rstrip(option.second.join(QLatin1Char('\n')))};
    };
    join(defaults);
    for (auto &section : sections)
        join(section.second);
    // Thrown before any interpolation, so a malformed line is reported ahead of a bad reference.
    if (!errors.isEmpty())
        throw ValueError(QStringLiteral("Source contains parsing errors: %1").arg(quoted(source)) +
                         errors.join(QString()));

    IniProfile profile;
    qsizetype budget = INI_MAX_INTERPOLATED_TOTAL;
    // A default section without keys gets no entry; ini_text() relies on this and leaves an empty
    // one out.
    if (!defaults.options.isEmpty())
        profile.insert(INI_DEFAULT_SECTION,
                       readSection(INI_DEFAULT_SECTION, defaults, nullptr, values, budget));
    for (const auto &[name, section] : std::as_const(sections))
        profile.insert(name, readSection(name, defaults, &section, values, budget));
    return profile;
}

QString ini_text(const IniProfile &profile, const QString &lineBreak) {
    for (auto section = profile.cbegin(); section != profile.cend(); ++section) {
        const QString &name = section.key();
        if (name.isEmpty())
            throw InvalidArgumentError(QStringLiteral("Section names cannot be empty"));
        if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
            throw InvalidArgumentError(
                QStringLiteral("Section %1 cannot hold a line break").arg(quoted(name)));
        QHash<QString, QString> readKeys;  // key as read back -> key as given
        for (auto option = section->cbegin(); option != section->cend(); ++option) {
            const QString &key = option.key();
            const QString label = checkedKeyLabel(name, key);
            if (ini_strip(key).isEmpty())
                throw InvalidArgumentError(QStringLiteral("Empty %1").arg(label));
            // Leading whitespace could make the line read as a continuation of the option before
            // it.
            if (ini_is_space(key.front()))
                throw InvalidArgumentError(QStringLiteral("The %1 cannot start with whitespace").arg(label));
            if (key.startsWith(QLatin1Char('#')) || key.startsWith(QLatin1Char(';'))) {
                throw InvalidArgumentError(
                    QStringLiteral("The %1 cannot start with %2").arg(label, key.left(1)));
            }
            // "[a = 1" is an option; "[a] = 1" would read as a section header.
            if (key.startsWith(QLatin1Char('[')) &&
                (key + QLatin1String(" = ") + option.value().section(QLatin1Char('\n'), 0, 0))
                        .lastIndexOf(QLatin1Char(']')) >= 2) {
                throw InvalidArgumentError(
                    QStringLiteral("The %1 cannot start with [ where its line would read as a section header")
                        .arg(label));
            }
            if (key.contains(QLatin1Char('=')) || key.contains(QLatin1Char(':')))
                throw InvalidArgumentError(QStringLiteral("The %1 cannot hold '=' or ':'").arg(label));
            if (key.contains(QLatin1Char('\n')) || key.contains(QLatin1Char('\r')))
                throw InvalidArgumentError(QStringLiteral("The %1 cannot hold a line break").arg(label));
            // Compared in the form the reader produces, without case or trailing spaces, so Key
            // and "key " clash.
            const QString readKey = rstrip(ini_key(key));
            const auto clash = readKeys.constFind(readKey);
            if (clash != readKeys.cend()) {
                throw InvalidArgumentError(QStringLiteral("Keys %1 and %2 in section %3 differ only by case")
                                               .arg(quoted(*clash), quoted(key), quoted(name)));
            }
            readKeys.insert(readKey, key);

            const QString &value = option.value();
            if (value.contains(QLatin1Char('\r')))
                throw InvalidArgumentError(
                    QStringLiteral("The value of %1 cannot hold a carriage return").arg(label));
            const QStringList valueLines = value.split(QLatin1Char('\n'));
            // Starts at 1: the first line follows the key and =, so a # there is part of the
            // value, whereas a later line starting with # would be skipped as a comment.
            for (qsizetype i = 1; i < valueLines.size(); ++i) {
                const QString continuation = ini_strip(valueLines.at(i));
                if (continuation.startsWith(QLatin1Char('#')) || continuation.startsWith(QLatin1Char(';'))) {
                    throw InvalidArgumentError(
                        QStringLiteral("A continuation line of the value of %1 cannot start with '#' or ';'")
                            .arg(label));
                }
            }
            // What the reader would choke on: '%' not part of "%%" or "%(name)s".
            QString rest = value;
            // Pairs go first, then complete references; a % still left is invalid. "%%%(a)s"
            // shrinks to %(a)s and then to nothing, while 50% keeps its % and throws.
            rest.remove(QStringLiteral("%%"));
            for (qsizetype at = rest.indexOf(QLatin1String("%(")); at >= 0;
                 at = rest.indexOf(QLatin1String("%("), at)) {
                const qsizetype close = rest.indexOf(QLatin1Char(')'), at + 2);
                if (close > at + 2 && close + 1 < rest.size() && rest.at(close + 1) == QLatin1Char('s'))
                    rest.remove(at, close + 2 - at);
                else
                    ++at;
            }
            const qsizetype bad = rest.indexOf(QLatin1Char('%'));
            if (bad >= 0) {
                throw InvalidArgumentError(
                    QStringLiteral("The value of %1 has invalid interpolation syntax in %2 at "
                                   "position %3")
                        .arg(label, quoted(value))
                        .arg(bad));
            }
        }
    }

    QString text;
    auto writeSection = [&](const QString &name, const IniSection &section) {
        text += QLatin1Char('[') + name + QLatin1Char(']') + lineBreak;
        for (auto option = section.cbegin(); option != section.cend(); ++option) {
            QString value = option.value();
            // The tab makes the reader see the line as a continuation, because the key is written
            // without indent. A value of 1 and 2 on two lines, with \r\n as the break, comes out
            // as 1\r\n\t2.
            value.replace(QLatin1Char('\n'), QLatin1String("\n\t"));
            value.replace(QLatin1Char('\n'), lineBreak);
            text += ini_key(option.key()) + QLatin1String(" = ") + value + lineBreak;
        }
        text += lineBreak;
    };
    const auto defaults = profile.constFind(INI_DEFAULT_SECTION);
    if (defaults != profile.cend() && !defaults->isEmpty())
        writeSection(INI_DEFAULT_SECTION, *defaults);
    for (auto section = profile.cbegin(); section != profile.cend(); ++section) {
        if (section.key() != INI_DEFAULT_SECTION)
            writeSection(section.key(), *section);
    }

    // Whatever the checks above let through must still read back raw as given, and be readable.
    IniProfile readBack;
    try {
        // Raw mode returns values as written but still expands them, so unknown references and
        // oversized results surface here as ValueError.
        readBack = parse_ini_text(text, QStringLiteral("<profile>"), IniValues::Raw);
    } catch (const ValueError &error) {
        throw InvalidArgumentError(
            QStringLiteral("The profile would not read back as written: %1").arg(error.message()));
    }
    for (auto section = profile.cbegin(); section != profile.cend(); ++section) {
        if (section.key() == INI_DEFAULT_SECTION && section->isEmpty())
            continue;
        const IniSection back = readBack.value(section.key());
        // Default keys are merged into each section on reading: with a in the defaults, a section
        // holding just b comes back with two keys and is refused. contains() is needed for an
        // empty section, as a missing one also has size 0.
        if (back.size() != section->size() || !readBack.contains(section.key())) {
            throw InvalidArgumentError(
                QStringLiteral("Section %1 would not read back as written (keys of the %2 "
                               "section are added to every section)")
                    .arg(quoted(section.key()), INI_DEFAULT_SECTION));
        }
        for (auto option = section->cbegin(); option != section->cend(); ++option) {
            const QString key = rstrip(ini_key(option.key()));
            // Outer whitespace is ignored on both sides, as the reader strips it. Inner
            // indentation is not: "1\n  2" comes back as "1\n2" and is refused.
            const QString got = ini_strip(back.value(key));
            if (!back.contains(key) || got != ini_strip(option.value())) {
                throw InvalidArgumentError(
                    QStringLiteral("The value of %1 would read back as %2")
                        .arg(checkedKeyLabel(section.key(), option.key()), quoted(got)));
            }
        }
    }
    return text;
}
