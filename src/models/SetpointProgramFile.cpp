/*
 * Turns setpoint programs into JSON text and back, and moves that text to and from disk. Loading
 * reads the bytes up to a size limit, refuses a byte-order mark or NUL byte, parses, and converts
 * each element while counting points from 1 in its messages. If the parse fails, the same bytes go
 * through an event-driven second pass whose only job is to find the point and member where it
 * stopped. The full-program reader runs the plain reader first and then parses again, to add the
 * optional members to points that already have a valid time and temperature. Both writers build
 * the whole text in memory before the file is touched, so a refused program leaves the old file
 * alone.
 */
#include "models/SetpointProgramFile.h"

#include "Foundation/DecimalNumber.h"
#include "Foundation/ErrorKinds.h"
#include "Foundation/NumberText.h"
#include "HalvexFileFunctions/os_error.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

// The type of a bad value and the start of its text. The whole text of a deeply nested or huge
// value would take the stack or the log with it, so it is walked without recursion and only as
// far as the excerpt needs.
QString valueExcerpt(const nlohmann::json &value) {
    constexpr std::size_t LIMIT = 64;
    std::string text;
    // The string is cut before it is dumped, so a huge one costs no more than LIMIT bytes of work.
    // The cut can split a UTF-8 character; the replace handler then puts in a substitute character
    // where the default handler would throw.
    const auto quote = [&text](const std::string &string) {
        text += nlohmann::json(string.substr(0, LIMIT))
                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    // One open array or object and the child to visit next. This stack stands in for recursion:
    // each opened level adds a bracket to the text, so the length limit also bounds the depth.
    struct Level {
        const nlohmann::json *node;
        nlohmann::json::const_iterator next;
    };
    std::vector<Level> levels;
    // Writes a scalar at once, but only opens a container; the loop below visits its children.
    const auto enter = [&](const nlohmann::json &item) {
        if (item.is_structured()) {
            text += item.is_array() ? '[' : '{';
            levels.push_back({&item, item.cbegin()});
        } else if (item.is_string()) {
            quote(item.get_ref<const std::string &>());
        } else {
            // Only null, booleans, numbers and the like get here, so dump() cannot recurse.
            text += item.dump();
        }
    };
    enter(value);
    // The limit is tested between items, so the text may overshoot it by one item; the trim below
    // deals with that.
    while (!levels.empty() && text.size() <= LIMIT) {
        Level &level = levels.back();
        if (level.next == level.node->cend()) {
            text += level.node->is_array() ? ']' : '}';
            levels.pop_back();
            continue;
        }
        // The iterator is past the first child exactly when something has already been written at
        // this level.
        if (level.next != level.node->cbegin())
            text += ',';
        // The iterator must advance before enter() is called: enter() may push onto `levels`,
        // which can move its storage and leave `level` dangling. For the same reason nothing may
        // use `level` after that call.
        const auto item = level.next++;
        if (level.node->is_object()) {
            quote(item.key());
            text += ':';
        }
        enter(*item);
    }
    // Backs up from a UTF-8 continuation byte to the start of its character. If a two-byte
    // character sits at bytes 63 and 64, text[64] is a continuation byte, cut becomes 63, and the
    // character is dropped whole.
    if (text.size() > LIMIT) {
        std::size_t cut = LIMIT;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
        text += "...";
    }
    // Both values go into one arg() call, which substitutes in a single pass, so a "%1" inside the
    // quoted value stays as it is.
    return QStringLiteral("(%1): %2").arg(QLatin1String(value.type_name()), QString::fromStdString(text));
}

// Reads a required member as a finite double. `index` counts from 0 and the messages from 1. A
// number that is not finite, a string that is not a decimal number, and any other type all fall
// through to the last throw, giving for example: Point 3: "time" is not a number (null): null.
double programValue(const nlohmann::json &element, const char *name, std::size_t index) {
    const auto member = element.find(name);
    if (member == element.end())
        throw ProgramPointError(
            QStringLiteral("Point %1 has no \"%2\".").arg(index + 1).arg(QLatin1String(name)));
    if (member->is_number()) {
        const double value = member->get<double>();
        if (std::isfinite(value))
            return value;
    } else if (member->is_string()) {
        if (const auto value = read_decimal_number(QString::fromStdString(member->get<std::string>())))
            return *value;
    }
    // The excerpt holds text from the file, so it is filled in by the last arg() call; a percent
    // sign in it cannot be taken for a placeholder.
    throw ProgramPointError(QStringLiteral("Point %1: \"%2\" is not a number %3")
                                .arg(index + 1)
                                .arg(QLatin1String(name), valueExcerpt(*member)));
}

// At most this many bytes of the file are quoted in a message: a file of megabytes of blanks or
// digits must not become a message of megabytes.
constexpr std::size_t QUOTED_BYTES = 64;

// The bytes before `end` (at most QUOTED_BYTES), printable and on one line.
QString quotedBefore(const QByteArray &bytes, std::size_t end) {
    // An `end` past the last byte is pulled back first. With 100 bytes the excerpt begins at 36;
    // with 64 or fewer it begins at 0 and gets no leading dots.
    end = std::min(end, std::size_t(bytes.size()));
    std::size_t begin = end > QUOTED_BYTES ? end - QUOTED_BYTES : 0;
    // Not from the middle of a character.
    while (begin > 0 && begin < end && (static_cast<unsigned char>(bytes[qsizetype(begin)]) & 0xC0) == 0x80)
        ++begin;
    QString text = begin > 0 ? QStringLiteral("...") : QString();
    // Works on decoded characters, so bytes that are not valid UTF-8 show up as replacement
    // characters. Control characters become escapes, such as \x1b for 0x1B.
    for (const QChar c : QString::fromUtf8(bytes.constData() + begin, qsizetype(end - begin))) {
        if (c == QLatin1Char('\t'))
            text += QLatin1String("\\t");
        else if (c == QLatin1Char('\n'))
            text += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            text += QLatin1String("\\r");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            text += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            text += c;
    }
    return text;
}

// Follows a parse to the point and member it is in when it fails, and keeps what the parser
// said about the failure without the text it quotes (which can be the rest of the file).
class ParseFailureFinder : public nlohmann::json_sax<nlohmann::json> {
  public:
    // The point (counted from 0) being read, or -1 outside the list's elements.
    long point = -1;
    // The members being read within the point, outermost first ("repeat", "count").
    std::vector<std::string> members;
    // How many bytes the parser had read when it failed, counting the token it failed on.
    std::size_t position = 0;
    // The parse failed in the list but in none of its elements: at the start of the next one.
    bool between = false;
    // The parser's own error number; throwParseFailure uses it to tell an overflowing number from
    // broken syntax.
    int id = 0;
    // The parser's explanation, shortened by parse_error.
    std::string reason;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t &) override { return value(); }
    bool string(string_t &) override { return value(); }
    bool binary(binary_t &) override { return value(); }
    // Opens a nesting level with an empty key, which stands for "no member read yet" until key()
    // fills it in.
    bool start_object(std::size_t) override {
        enter();
        m_keys.emplace_back();
        _members();
        return true;
    }
    // The name stays in place while its value is read, nested containers included, and is replaced
    // by the next key of the same object.
    bool key(string_t &name) override {
        m_keys.back() = name;
        _members();
        return true;
    }
    bool end_object() override {
        m_keys.pop_back();
        _members();
        return leave();
    }
    // An array gets an empty key that is never filled in. This keeps m_keys as deep as the
    // nesting, and makes _members() stop at the member that holds the array.
    bool start_array(std::size_t) override {
        enter();
        m_keys.emplace_back();
        _members();
        return true;
    }
    bool end_array() override {
        m_keys.pop_back();
        _members();
        return leave();
    }
    // Records the failure and returns false, which ends the parse. The value that failed was never
    // reported through the other callbacks, so at depth 1 it is not yet counted in `point`;
    // `between` tells throwParseFailure to make up for that.
    bool parse_error(std::size_t at, const std::string &, const nlohmann::detail::exception &error) override {
        position = at;
        id = error.id;
        between = m_depth == 1;
        std::string what = error.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 9: syntax error while
        // parsing value - invalid literal; last read: '...'; expected ..."
        if (const std::size_t colon = what.find(": ", what.find("column ")); colon != std::string::npos)
            what.erase(0, colon + 2);
        else if (const std::size_t bracket = what.find("] "); bracket != std::string::npos)
            what.erase(0, bracket + 2);
        // Removes the quoted text but keeps what was expected: "invalid literal; last read: 'x';
        // expected ']'" becomes "invalid literal; expected ']'". The search for "; expected " runs
        // from the end because the quoted text could contain the same words.
        const std::size_t read = what.find("; last read: ");
        if (read != std::string::npos) {
            const std::size_t expected = what.rfind("; expected ");
            std::string tail = expected != std::string::npos && expected > read ? what.substr(expected) : "";
            what = what.substr(0, read) + tail.substr(0, 100);
        }
        // A last bound on the length, for messages that have no "last read" part to remove.
        reason = what.substr(0, 200);
        return false;
    }

  private:
    // Elements of the list are points; anything in them belongs to that point.
    void enter() {
        // The depth is tested before it is raised. The outermost container therefore arrives at
        // depth 0 and is not counted, while a container directly inside it arrives at depth 1 and
        // is.
        if (m_depth == 1)
            ++point;
        ++m_depth;
    }
    bool leave() {
        --m_depth;
        return true;
    }
    // Scalars count as points too when they sit directly in the list, so the numbering stays right
    // for a list such as [1, {...}].
    bool value() {
        if (m_depth == 1)
            ++point;
        return true;
    }
    // Rebuilds the path from the open keys. Inside [{"repeat": {"count": the keys are "",
    // "repeat", "count", which gives the members "repeat" and "count". An empty key ends the path.
    void _members() {
        members.clear();
        // Level 0 is the list, level 1 a point: its members and theirs name where the parse is.
        for (std::size_t level = 1; level < m_keys.size(); ++level) {
            if (m_keys[level].empty())
                break;
            members.push_back(m_keys[level]);
        }
    }

    // Containers open at the moment: 0 outside the document's outermost one, 1 directly inside it.
    int m_depth = 0;
    // The current key of each open container, outermost first. Every start callback pushes one
    // entry and every end callback pops one.
    std::vector<std::string> m_keys;
};

// Why the text is not JSON, where, and in which point and member; thrown as the error to report.
[[noreturn]] void throwParseFailure(const QByteArray &bytes) {
    // Must be given the same bytes that just failed to parse, since the finder's fields are filled
    // in only by running into the failure again.
    ParseFailureFinder finder;
    nlohmann::json::sax_parse(bytes.cbegin(), bytes.cend(), &finder);
    // The clamp keeps the slices below within the bytes even if the parser's count runs past the
    // end.
    const std::size_t at = std::min(finder.position, std::size_t(bytes.size()));
    // A failure between elements belongs to the element about to start, one after the last
    // counted. If the parser had already read to the end of the bytes, no point is named.
    if (finder.between)
        finder.point = at < std::size_t(bytes.size()) ? finder.point + 1 : -1;
    const qsizetype line = bytes.left(qsizetype(at)).count('\n') + 1;
    const qsizetype lineStart = bytes.lastIndexOf('\n', qsizetype(at) - 1) + 1;
    const qsizetype column = qsizetype(at) - lineStart;
    // "Point 2", "Point 2: \"time\"", "Point 1: \"repeat\" \"count\"", or nothing outside the points.
    QString where;
    if (finder.point >= 0) {
        where = QStringLiteral("Point %1").arg(finder.point + 1);
        QStringList names;
        // Member names come from the file, so they are shortened and escaped like any other quoted
        // bytes.
        for (const std::string &name : finder.members)
            names << QLatin1Char('"') + quotedBefore(QByteArray::fromStdString(name), name.size()) +
                         QLatin1Char('"');
        if (!names.isEmpty())
            where += QStringLiteral(": ") + names.join(QLatin1Char(' '));
    }
    const QString quoted = quotedBefore(bytes, at);
    // 406: a number too large for a double.
    if (finder.id == 406) {
        const QString text = QStringLiteral("%1 holds a number too large: '%2' (line %3, column %4).")
                                 .arg(where.isEmpty() ? QStringLiteral("The file") : where, quoted)
                                 .arg(line)
                                 .arg(column);
        if (finder.point >= 0)
            throw ProgramPointError(text);
        throw ValueError(text);
    }
    const QString text = QStringLiteral("not valid JSON at line %1, column %2 (%3), after '%4'.")
                             .arg(line)
                             .arg(column)
                             .arg(QString::fromStdString(finder.reason), quoted);
    // The error type follows the place: ProgramPointError if a point can be named, otherwise a
    // plain ValueError whose sentence then needs its capital N.
    if (finder.point >= 0)
        throw ProgramPointError(where + QStringLiteral(": ") + text);
    throw ValueError(QLatin1Char('N') + text.mid(1));
}

// The file's bytes, refused past the size limit.
QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OSError(os_error_message(file.errorString(), path));
    // One byte past the limit tells a file at the limit from a bigger one.
    const QByteArray bytes = file.read(SetpointProgramFile::MAX_FILE_BYTES + 1);
    // A failed read can still return some bytes, so the error state has to be checked before the
    // content is used.
    if (file.error() != QFileDevice::NoError)
        throw OSError(os_error_message(file.errorString(), path));
    // Shifting right by 20 turns bytes into MiB: 16 * 1024 * 1024 gives 16.
    if (bytes.size() > SetpointProgramFile::MAX_FILE_BYTES)
        throw ValueError(QStringLiteral("%1 is larger than %2 MiB.")
                             .arg(path)
                             .arg(SetpointProgramFile::MAX_FILE_BYTES >> 20));
    return bytes;
}

// Replaces the file whole, or leaves it as it was.
void writeFile(const QByteArray &bytes, const QString &path) {
    QSaveFile file(path);
    // The order matters: commit() runs only after every byte was accepted. If any step fails, the
    // uncommitted QSaveFile is discarded and the file at `path` keeps its old content.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw OSError(os_error_message(file.errorString(), path));
}

}  // namespace

// Writes the layout by hand, which fixes the member order and line breaks. Values are checked
// point by point, but the text is returned only once all have passed.
QByteArray SetpointProgramFile::toJson(const Program &program) {
    if (program.empty())
        throw InvalidArgumentError(QStringLiteral("An empty setpoint program is not written."));
    QByteArray text("[\n");
    for (std::size_t i = 0; i < program.size(); ++i) {
        const auto [time, temperature] = program[i];
        if (!std::isfinite(time) || !std::isfinite(temperature))
            throw InvalidArgumentError(QStringLiteral("A setpoint value is not finite."));
        text += "  {\n    \"time\": " + number_text(time).toLatin1() +
                ",\n    \"temperature\": " + number_text(temperature).toLatin1() + "\n  }";
        // JSON allows no comma after the last element.
        text += i + 1 < program.size() ? ",\n" : "\n";
    }
    text += "]";
    return text;
}

SetpointProgramFile::Program SetpointProgramFile::fromJson(const QByteArray &bytes) {
    // The parser would skip a byte-order mark silently; the file format has none.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        throw ValueError(QStringLiteral("The file starts with a byte-order mark."));
    // The parser would take a NUL byte for the end of the text and ignore whatever follows.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        throw ValueError(QStringLiteral("The file holds a NUL byte at offset %1.").arg(nul));
    nlohmann::json document;
    try {
        // This exception's message could quote much of the file, so it is dropped and
        // throwParseFailure builds a bounded one. That function never returns, so `document` is
        // valid below.
        document = nlohmann::json::parse(bytes.cbegin(), bytes.cend());
    } catch (const nlohmann::json::exception &) {
        throwParseFailure(bytes);
    }
    if (!document.is_array())
        throw ValueError(QStringLiteral("The file does not hold a list of setpoints."));
    // The count is checked before any memory is reserved for the program. An empty list passes and
    // gives an empty program, although toJson refuses to write one.
    if (document.size() > MAX_POINTS)
        throw ValueError(QStringLiteral("The file holds more than %1 setpoints.").arg(MAX_POINTS));
    Program program;
    program.reserve(document.size());
    for (std::size_t i = 0; i < document.size(); ++i) {
        const nlohmann::json &element = document[i];
        if (!element.is_object())
            throw ProgramPointError(QStringLiteral("Point %1 is not an object.").arg(i + 1));
        program.emplace_back(programValue(element, "time", i), programValue(element, "temperature", i));
    }
    return program;
}

void SetpointProgramFile::save(const Program &program, const QString &path) {
    // Conversion comes first: if toJson throws, the file has not been opened.
    const QByteArray bytes = toJson(program);
    writeFile(bytes, path);
}

SetpointProgramFile::Program SetpointProgramFile::load(const QString &path) {
    return fromJson(readFile(path));
}

namespace {

QString typeName(const nlohmann::json &value) {
    return QString::fromLatin1(value.type_name());
}

// A missing member means false. One that is present must be a real boolean: 1, "true" and null are
// refused, not converted.
bool programFlag(const nlohmann::json &element, const char *name, std::size_t index) {
    const auto member = element.find(name);
    if (member == element.end())
        return false;
    if (!member->is_boolean())
        throw ProgramPointError(QStringLiteral("Point %1: \"%2\" must be true or false, not %3.")
                                    .arg(index + 1)
                                    .arg(QLatin1String(name), typeName(*member)));
    return member->get<bool>();
}

// Returns a whole number limited to -1..`largest`, so the cast to int cannot overflow as long as
// `largest` fits an int. Callers pass one more than they permit, which leaves an excessive value
// recognisable: 1e300 comes back as `largest` and -7 as -1. A fraction such as 2.5 ends at the
// throw.
int repeatNumber(const nlohmann::json &repeat, const char *name, std::size_t index, std::int64_t largest) {
    const auto member = repeat.find(name);
    if (member == repeat.end())
        throw ProgramPointError(
            QStringLiteral("Point %1: \"repeat\" has no \"%2\".").arg(index + 1).arg(QLatin1String(name)));
    // Whole numbers only, written as 2 or 2.0; anything beyond `largest` is refused by the
    // program's own checks.
    if (member->is_number_float()) {
        const double value = member->get<double>();
        if (std::isfinite(value) && value == std::trunc(value))
            return static_cast<int>(std::clamp<double>(value, -1.0, double(largest)));
    } else if (member->is_number_unsigned()) {
        // The unsigned case must come before the integer one, because is_number_integer() is true
        // for unsigned values as well. Read as int64, a value of 2^63 or more would turn negative.
        return static_cast<int>(
            std::min<std::uint64_t>(member->get<std::uint64_t>(), std::uint64_t(largest)));
    } else if (member->is_number_integer()) {
        return static_cast<int>(std::clamp<std::int64_t>(member->get<std::int64_t>(), -1, largest));
    }
    throw ProgramPointError(QStringLiteral("Point %1: \"repeat\" \"%2\" must be a whole number, not %3.")
                                .arg(index + 1)
                                .arg(QLatin1String(name), typeName(*member)));
}

// Quotes each name and joins them with blanks, so {"stable", "within"} reads: "stable" "within".
QString memberName(std::initializer_list<const char *> names) {
    QStringList quoted;
    for (const char *name : names)
        quoted << QLatin1Char('"') + QLatin1String(name) + QLatin1Char('"');
    return quoted.join(QLatin1Char(' '));
}

// A number, or a string holding a decimal number, as for "time".
double optionNumber(const nlohmann::json &object, const char *owner, const char *name, std::size_t index) {
    const auto member = object.find(name);
    if (member == object.end())
        throw ProgramPointError(QStringLiteral("Point %1: %2 has no \"%3\".")
                                    .arg(index + 1)
                                    .arg(memberName({owner}), QLatin1String(name)));
    if (member->is_number()) {
        const double value = member->get<double>();
        if (std::isfinite(value))
            return value;
    } else if (member->is_string()) {
        if (const auto value = read_decimal_number(QString::fromStdString(member->get<std::string>())))
            return *value;
    }
    throw ProgramPointError(
        QStringLiteral("Point %1: %2 is not a number %3")
            .arg(index + 1)
            .arg(std::strcmp(owner, name) == 0 ? memberName({name}) : memberName({owner, name}),
                 valueExcerpt(*member)));
}

// Returns null when the member is missing, and throws when it is not an object. The pointer refers
// into the parsed document and is valid only while that document lives unchanged. `members` is
// just the wording for the message.
const nlohmann::json *optionObject(const nlohmann::json &element, const char *name, const char *members,
                                   std::size_t index) {
    const auto member = element.find(name);
    if (member == element.end())
        return nullptr;
    if (!member->is_object())
        throw ProgramPointError(QStringLiteral("Point %1: \"%2\" must be an object with %3, not %4.")
                                    .arg(index + 1)
                                    .arg(QLatin1String(name), QLatin1String(members), typeName(*member)));
    return &*member;
}

QByteArray numberBytes(double value) {
    return number_text(value).toLatin1();
}

}  // namespace

QByteArray SetpointProgramFile::programToJson(const SetpointProgram &program) {
    if (program.empty())
        throw InvalidArgumentError(QStringLiteral("An empty setpoint program is not written."));
    // The whole program is checked before any text is built, so the loop below does not validate
    // again.
    if (const QString problem = program.problem(); !problem.isEmpty())
        throw InvalidArgumentError(problem);
    QByteArray text("[\n");
    for (std::size_t i = 0; i < program.points.size(); ++i) {
        const SetpointProgram::Point &point = program.points[i];
        text += "  {\n    \"time\": " + number_text(point.time).toLatin1() +
                ",\n    \"temperature\": " + number_text(point.temperature).toLatin1();
        // Optional members are written only when set, which is why a point without any comes out
        // exactly as toJson writes it.
        if (point.ramp)
            text += ",\n    \"ramp\": true";
        if (point.rate)
            text += ",\n    \"rate\": " + numberBytes(*point.rate);
        if (point.holdback)
            text += ",\n    \"holdback\": {\"band\": " + numberBytes(*point.holdback) + "}";
        if (point.hold)
            text += ",\n    \"hold\": true";
        if (point.band)
            text += ",\n    \"band\": " + numberBytes(*point.band);
        if (point.stable)
            text += ",\n    \"stable\": {\"within\": " + numberBytes(point.stable->within) +
                    ", \"drift\": " + numberBytes(point.stable->drift) +
                    ", \"for\": " + numberBytes(point.stable->duration) + "}";
        if (point.timeout)
            text += ",\n    \"timeout\": {\"after\": " + numberBytes(*point.timeout) + ", \"then\": \"" +
                    (point.timeout_aborts ? "abort" : "continue") + "\"}";
        // A negative cycle_end means no cycle starts here. The index counts from 0 and the file
        // from 1, so a cycle_end of 2 is written as "until": 3.
        if (point.cycle_end >= 0) {
            text += ",\n    \"repeat\": {\"until\": " + QByteArray::number(point.cycle_end + 1) +
                    ", \"count\": " + QByteArray::number(point.cycle_count);
            if (point.cycle_add != 0.0)
                text += ", \"add\": {\"temperature\": " + numberBytes(point.cycle_add) + "}";
            text += "}";
        }
        // The end belongs to the whole program, but the file is a bare list, so it is stored on
        // the last point. Keeping the setpoint is the default and writes nothing.
        if (i + 1 == program.points.size() && program.end == SetpointProgram::End::SwitchOff)
            text += ",\n    \"end\": \"off\"";
        if (i + 1 == program.points.size() && program.end == SetpointProgram::End::GoToSetpoint)
            text += ",\n    \"end\": {\"setpoint\": " + numberBytes(program.end_setpoint) + "}";
        text += "\n  }";
        text += i + 1 < program.points.size() ? ",\n" : "\n";
    }
    text += "]";
    return text;
}

SetpointProgram SetpointProgramFile::programFromJson(const QByteArray &bytes, QStringList *notes) {
    // Every check of the plain reader first; the text is then known to be a list of objects.
    SetpointProgram program = SetpointProgram::fromSetpoints(fromJson(bytes));
    // The bytes already parsed once inside fromJson, so this second parse meets no syntax error.
    // It is needed because fromJson returns only the times and temperatures.
    const nlohmann::json document = nlohmann::json::parse(bytes.cbegin(), bytes.cend());
    for (std::size_t i = 0; i < program.points.size(); ++i) {
        // Element i describes point i only while the points are in file order, so sorting has to
        // wait until this loop is done.
        const nlohmann::json &element = document[i];
        SetpointProgram::Point &point = program.points[i];
        point.ramp = programFlag(element, "ramp", i);
        point.hold = programFlag(element, "hold", i);
        // A rate ramps and a stable hold holds: an older reader, which knows only "ramp" and
        // "hold", then plays them as a ramp by time and a plain hold.
        if (element.contains("rate")) {
            point.rate = optionNumber(element, "rate", "rate", i);
            // An explicit "ramp": false is kept; only a missing "ramp" is filled in. "stable"
            // treats "hold" the same way below.
            point.ramp = point.ramp || !element.contains("ramp");
        }
        if (const nlohmann::json *holdback = optionObject(element, "holdback", "\"band\"", i))
            point.holdback = optionNumber(*holdback, "holdback", "band", i);
        // This is the point's own "band", separate from the "band" inside "holdback" read just
        // above.
        if (element.contains("band"))
            point.band = optionNumber(element, "band", "band", i);
        if (const nlohmann::json *stable =
                optionObject(element, "stable", "\"within\", \"drift\" and \"for\"", i)) {
            // Braced initialisers are evaluated left to right, so if several of these are wrong
            // the message names the first.
            point.stable = SetpointProgram::Stable{optionNumber(*stable, "stable", "within", i),
                                                   optionNumber(*stable, "stable", "drift", i),
                                                   optionNumber(*stable, "stable", "for", i)};
            point.hold = point.hold || !element.contains("hold");
        }
        if (const nlohmann::json *timeout = optionObject(element, "timeout", "\"after\" and \"then\"", i)) {
            point.timeout = optionNumber(*timeout, "timeout", "after", i);
            const auto then = timeout->find("then");
            if (then != timeout->end() && !(then->is_string() && (*then == "continue" || *then == "abort")))
                throw ProgramPointError(
                    QStringLiteral("Point %1: \"timeout\" \"then\" must be \"continue\" or \"abort\".")
                        .arg(i + 1));
            // Without "then" the program continues after the timeout. The check above leaves
            // "continue" and "abort" as the only other cases.
            point.timeout_aborts = then != timeout->end() && *then == "abort";
        }
        if (const auto end = element.find("end"); end != element.end()) {
            if (i + 1 != program.points.size())
                throw ProgramPointError(
                    QStringLiteral("Point %1: \"end\" belongs on the last point.").arg(i + 1));
            if (end->is_string() && (*end == "keep" || *end == "off")) {
                program.end =
                    *end == "off" ? SetpointProgram::End::SwitchOff : SetpointProgram::End::KeepSetpoint;
            } else if (end->is_object() && end->contains("setpoint")) {
                program.end = SetpointProgram::End::GoToSetpoint;
                program.end_setpoint = optionNumber(*end, "end", "setpoint", i);
            } else {
                throw ProgramPointError(QStringLiteral("Point %1: \"end\" must be \"keep\", \"off\" or "
                                                       "{\"setpoint\": °C}.")
                                            .arg(i + 1));
            }
        }
        const auto repeat = element.find("repeat");
        // This skips the rest of the loop body, so code for other members must go above it.
        if (repeat == element.end())
            continue;
        if (!repeat->is_object())
            throw ProgramPointError(
                QStringLiteral("Point %1: \"repeat\" must be an object with \"until\" and \"count\", not %2.")
                    .arg(i + 1)
                    .arg(typeName(*repeat)));
        // "until" counts points from 1, as the messages and the table do.
        point.cycle_end =
            std::max(repeatNumber(*repeat, "until", i, static_cast<std::int64_t>(MAX_POINTS) + 1) - 1, -2);
        // The cap is one past the limit, so an oversized count reaches the program's own checks
        // still oversized and is not trimmed to a permitted one.
        point.cycle_count = repeatNumber(*repeat, "count", i, SetpointProgram::MAX_CYCLES + 1);
        // An "until" of 0 gives -1 here. Elsewhere a negative cycle_end means "no cycle", so
        // without this check the repeat would silently vanish.
        if (point.cycle_end < 0)
            throw ProgramPointError(
                QStringLiteral("Point %1: \"repeat\" must end at a later point.").arg(i + 1));
        // "add" may be left out, but once present it must hold a "temperature".
        if (const auto add = repeat->find("add"); add != repeat->end()) {
            if (!add->is_object())
                throw ProgramPointError(
                    QStringLiteral(
                        "Point %1: \"repeat\" \"add\" must be an object with \"temperature\", not %2.")
                        .arg(i + 1)
                        .arg(typeName(*add)));
            point.cycle_add = optionNumber(*add, "add", "temperature", i);
        }
    }
    // Checked in the file's order, so a message names the point as the file has it.
    if (const QString problem = program.problem(); !problem.isEmpty())
        throw ProgramPointError(problem);
    // A file of plain steps may list its points in any order; it plays in time order wherever it
    // is played.
    program.sortPlainSteps();
    // Replaces the caller's list and does not append to it. It is reached only on success, so a
    // throw leaves the list as it was.
    if (notes)
        *notes = program.rateDisagreements();
    return program;
}

void SetpointProgramFile::saveProgram(const SetpointProgram &program, const QString &path) {
    // As in save(), a program that is refused throws before the file is opened.
    const QByteArray bytes = programToJson(program);
    writeFile(bytes, path);
}

SetpointProgram SetpointProgramFile::loadProgram(const QString &path, QStringList *notes) {
    return programFromJson(readFile(path), notes);
}
