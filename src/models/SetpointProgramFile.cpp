/*
 * Turns setpoint programs into JSON text and back, and moves that text to and from disk. Saving
 * builds the whole text before the file is opened; loading reads a bounded number of bytes and
 * then parses them. There are two layers: one handles bare time and temperature pairs, and the
 * other builds on it for ramps, holds and cycles, using SetpointProgram::problem() as the final
 * check in both directions. Failures are thrown as exceptions, so no half-read program is
 * returned.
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
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

// The type of a bad value and the start of its text. The whole text of a deeply nested or huge
// value would take the stack or the log with it, so it is walked without recursion and only as
// far as the excerpt needs.
QString valueExcerpt(const nlohmann::json &value) {
    // Counted in bytes of UTF-8, not in characters.
    constexpr std::size_t LIMIT = 64;
    std::string text;
    // The string is cut before it is dumped, so a huge one costs no more than LIMIT bytes of work.
    // The cut can split a character, and the default error handler would throw on that; this one
    // puts a replacement character instead.
    const auto quote = [&text](const std::string &string) {
        text += nlohmann::json(string.substr(0, LIMIT))
                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    // An array or object still open, with the child to visit next. The vector of these takes the
    // place of the call stack.
    struct Level {
        const nlohmann::json *node;
        nlohmann::json::const_iterator next;
    };
    std::vector<Level> levels;
    const auto enter = [&](const nlohmann::json &item) {
        if (item.is_structured()) {
            text += item.is_array() ? '[' : '{';
            levels.push_back({&item, item.cbegin()});
        } else if (item.is_string()) {
            quote(item.get_ref<const std::string &>());
        } else {
            text += item.dump();
        }
    };
    enter(value);
    // One item can carry the text past LIMIT; the excess is trimmed after the loop.
    while (!levels.empty() && text.size() <= LIMIT) {
        Level &level = levels.back();
        if (level.next == level.node->cend()) {
            text += level.node->is_array() ? ']' : '}';
            levels.pop_back();
            continue;
        }
        if (level.next != level.node->cbegin())
            text += ',';
        // The iterator moves on before enter() is called, because enter() may push to the vector
        // and leave `level` dangling. Nothing may use `level` after that call.
        const auto item = level.next++;
        if (level.node->is_object()) {
            quote(item.key());
            text += ':';
        }
        enter(*item);
    }
    if (text.size() > LIMIT) {
        // Steps back over UTF-8 continuation bytes (10xxxxxx) so that no character is split. With
        // a two-byte character at bytes 63 and 64, the cut moves from 64 to 63 and the whole
        // character goes.
        std::size_t cut = LIMIT;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
        text += "...";
    }
    return QStringLiteral("(%1): %2").arg(QLatin1String(value.type_name()), QString::fromStdString(text));
}

// A number that is not finite and a string that does not read as a decimal both fall through to
// the same error at the end, which quotes the value.
double programValue(const nlohmann::json &element, const char *name) {
    const auto member = element.find(name);
    if (member == element.end())
        throw ValueError(QStringLiteral("A setpoint has no \"%1\".").arg(QLatin1String(name)));
    if (member->is_number()) {
        const double value = member->get<double>();
        if (std::isfinite(value))
            return value;
    } else if (member->is_string()) {
        if (const auto value = read_decimal_number(QString::fromStdString(member->get<std::string>())))
            return *value;
    }
    throw ValueError(QStringLiteral("The setpoint's \"%1\" is not a number %2")
                         .arg(QLatin1String(name), valueExcerpt(*member)));
}

// The file's bytes, refused past the size limit.
QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OSError(os_error_message(file.errorString(), path));
    // One byte past the limit tells a file at the limit from a bigger one.
    const QByteArray bytes = file.read(SetpointProgramFile::MAX_FILE_BYTES + 1);
    // A failed read can return few or no bytes, which would otherwise pass for a short file.
    if (file.error() != QFileDevice::NoError)
        throw OSError(os_error_message(file.errorString(), path));
    if (bytes.size() > SetpointProgramFile::MAX_FILE_BYTES)
        throw ValueError(QStringLiteral("%1 is larger than %2 MiB.")
                             .arg(path)
                             .arg(SetpointProgramFile::MAX_FILE_BYTES >> 20));
    return bytes;
}

// Replaces the file whole, or leaves it as it was.
void writeFile(const QByteArray &bytes, const QString &path) {
    // QSaveFile writes to a temporary file and puts it in place on commit(). The conditions run in
    // order, so a failed open or a short write never reaches commit(), and the temporary file is
    // dropped with the object.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw OSError(os_error_message(file.errorString(), path));
}

}  // namespace

QByteArray SetpointProgramFile::toJson(const Program &program) {
    if (program.empty())
        throw InvalidArgumentError(QStringLiteral("An empty setpoint program is not written."));
    QByteArray text("[\n");
    for (std::size_t i = 0; i < program.size(); ++i) {
        const auto [time, temperature] = program[i];
        // JSON has no way to write infinity or NaN.
        if (!std::isfinite(time) || !std::isfinite(temperature))
            throw InvalidArgumentError(QStringLiteral("A setpoint value is not finite."));
        text += "  {\n    \"time\": " + number_text(time).toLatin1() +
                ",\n    \"temperature\": " + number_text(temperature).toLatin1() + "\n  }";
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
    // Parser exceptions become ValueError here, so callers need not know the JSON library.
    try {
        document = nlohmann::json::parse(bytes.cbegin(), bytes.cend());
    } catch (const nlohmann::json::exception &error) {
        throw ValueError(QString::fromUtf8(error.what()));
    }
    if (!document.is_array())
        throw ValueError(QStringLiteral("The file does not hold a list of setpoints."));
    // Checked before the reserve below, so the size of the list cannot ask for more memory than
    // MAX_POINTS setpoints.
    if (document.size() > MAX_POINTS)
        throw ValueError(QStringLiteral("The file holds more than %1 setpoints.").arg(MAX_POINTS));
    Program program;
    program.reserve(document.size());
    for (const nlohmann::json &element : document) {
        if (!element.is_object())
            throw ValueError(QStringLiteral("A setpoint is not an object."));
        program.emplace_back(programValue(element, "time"), programValue(element, "temperature"));
    }
    return program;
}

void SetpointProgramFile::save(const Program &program, const QString &path) {
    // An invalid program throws here, before the file on disk is touched.
    const QByteArray bytes = toJson(program);
    writeFile(bytes, path);
}

// A file with ramps, holds or cycles loads as its bare points; loadProgram keeps them.
SetpointProgramFile::Program SetpointProgramFile::load(const QString &path) {
    return fromJson(readFile(path));
}

namespace {

QString typeName(const nlohmann::json &value) {
    return QString::fromLatin1(value.type_name());
}

// A missing member means false. Anything but a JSON boolean is refused, including null, 0 and 1.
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

int repeatNumber(const nlohmann::json &repeat, const char *name, std::size_t index, std::int64_t largest) {
    const auto member = repeat.find(name);
    if (member == repeat.end())
        throw ProgramPointError(
            QStringLiteral("Point %1: \"repeat\" has no \"%2\".").arg(index + 1).arg(QLatin1String(name)));
    // Whole numbers only; anything beyond `largest` is refused by the program's own checks.
    if (!member->is_number_integer())
        throw ProgramPointError(QStringLiteral("Point %1: \"repeat\" \"%2\" must be a whole number, not %3.")
                                    .arg(index + 1)
                                    .arg(QLatin1String(name), typeName(*member)));
    const auto value = member->get<std::int64_t>();
    // Clamping makes the value fit an int while keeping a bad one bad. Callers pass a `largest`
    // one past what is allowed, so a count of 1000000000000 becomes MAX_CYCLES + 1 and is still
    // refused. An unsigned number too big for int64 turns negative and ends as -1, also refused.
    return static_cast<int>(std::clamp<std::int64_t>(value, -1, largest));
}

}  // namespace

QByteArray SetpointProgramFile::programToJson(const SetpointProgram &program) {
    if (program.empty())
        throw InvalidArgumentError(QStringLiteral("An empty setpoint program is not written."));
    // This also catches values that are not finite, so the loop below needs no check of its own.
    if (const QString problem = program.problem(); !problem.isEmpty())
        throw InvalidArgumentError(problem);
    QByteArray text("[\n");
    for (std::size_t i = 0; i < program.points.size(); ++i) {
        const SetpointProgram::Point &point = program.points[i];
        text += "  {\n    \"time\": " + number_text(point.time).toLatin1() +
                ",\n    \"temperature\": " + number_text(point.temperature).toLatin1();
        // Members are written only when set; the reader takes a missing one as the default.
        if (point.ramp)
            text += ",\n    \"ramp\": true";
        if (point.hold)
            text += ",\n    \"hold\": true";
        // The index is written counting from 1, so cycle_end 3 becomes "until": 4. The reader
        // subtracts the 1 again.
        if (point.cycle_end >= 0)
            text += ",\n    \"repeat\": {\"until\": " + QByteArray::number(point.cycle_end + 1) +
                    ", \"count\": " + QByteArray::number(point.cycle_count) + "}";
        text += "\n  }";
        text += i + 1 < program.points.size() ? ",\n" : "\n";
    }
    text += "]";
    return text;
}

SetpointProgram SetpointProgramFile::programFromJson(const QByteArray &bytes) {
    // Every check of the plain reader first; the text is then known to be a list of objects.
    SetpointProgram program = SetpointProgram::fromSetpoints(fromJson(bytes));
    // The pairs hold no trace of the other members, so the text is parsed a second time. The plain
    // reader adds one point per element in order, so document[i] belongs to points[i].
    const nlohmann::json document = nlohmann::json::parse(bytes.cbegin(), bytes.cend());
    for (std::size_t i = 0; i < program.points.size(); ++i) {
        const nlohmann::json &element = document[i];
        SetpointProgram::Point &point = program.points[i];
        point.ramp = programFlag(element, "ramp", i);
        point.hold = programFlag(element, "hold", i);
        const auto repeat = element.find("repeat");
        // The point keeps its defaults: a cycle_end of -1, meaning no cycle, and a count of 1.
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
        point.cycle_count = repeatNumber(*repeat, "count", i, SetpointProgram::MAX_CYCLES + 1);
        // A negative cycle_end means "no cycle" to problem(), which would let a bad "until" pass
        // unnoticed, so it has to be caught here. An "until" of 0 gives -1, and one of -5 is
        // clamped to -1 and gives -2.
        if (point.cycle_end < 0)
            throw ProgramPointError(
                QStringLiteral("Point %1: \"repeat\" must end at a later point.").arg(i + 1));
    }
    // A program that keeps to the old form plays as before, in whatever order its points come.
    if (const QString problem = program.problem(); !problem.isEmpty())
        throw ProgramPointError(problem);
    return program;
}

void SetpointProgramFile::saveProgram(const SetpointProgram &program, const QString &path) {
    // As in save(), a program with a problem throws before the old file can be replaced.
    const QByteArray bytes = programToJson(program);
    writeFile(bytes, path);
}

// Files holding only times and temperatures load here as well, as plain programs.
SetpointProgram SetpointProgramFile::loadProgram(const QString &path) {
    return programFromJson(readFile(path));
}
