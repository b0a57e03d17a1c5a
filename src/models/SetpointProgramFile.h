#pragma once

#include "Foundation/ErrorKinds.h"
#include "models/SetpointProgram.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// A point of a program file that cannot be played as written; the message names the point and
// the member.
QUORVANE_DECLARE_ERROR(ProgramPointError, ValueError);

// The setpoint program file: a JSON array of {"time": seconds, "temperature": °C} objects, with
// "ramp", "hold" and "repeat" on the points that are not plain steps (PROGRAM_FORMAT.md).
class SetpointProgramFile {
  public:
    // (seconds after the program's start, temperature in degrees Celsius)
    using Setpoint = std::pair<double, double>;
    using Program = std::vector<Setpoint>;

    // Bigger files, or files with more points, are refused before anything is converted.
    static constexpr qint64 MAX_FILE_BYTES = 16 * 1024 * 1024;
    static constexpr std::size_t MAX_POINTS = 100000;

    // The file's text: two-blank indentation, one member per line, numbers in their shortest
    // round-trip form, no line break after the closing bracket. Throws InvalidArgumentError for an
    // empty program or a value that is not finite.
    static QByteArray toJson(const Program &program);

    // Reads a program from JSON text. A number, or a string holding a decimal number, is accepted
    // for each value; members other than "time" and "temperature" are ignored; a repeated key keeps
    // its last value. Throws ValueError for anything else, including values that are not finite.
    static Program fromJson(const QByteArray &bytes);

    // Writes the file whole (UTF-8, no byte-order mark): the old file is replaced only once the new
    // one is complete. Throws OSError when the file system refuses.
    static void save(const Program &program, const QString &path);

    // Reads the file. Throws OSError when it cannot be read, ValueError when it is too big or its
    // content is not a program.
    static Program load(const QString &path);

    // The whole program, ramps, holds and cycles included. A plain program's text is the same as
    // toJson's. Throws InvalidArgumentError for an empty program or one that has a problem().
    static QByteArray programToJson(const SetpointProgram &program);
    // Reads what fromJson reads, then the members of points that are not plain steps. Throws
    // ValueError naming the point and the member when one is wrong or the program cannot play.
    // `notes`, when given, receives what plays otherwise than written (a rate that disagrees with
    // the next point's time).
    static SetpointProgram programFromJson(const QByteArray &bytes, QStringList *notes = nullptr);
    static void saveProgram(const SetpointProgram &program, const QString &path);
    static SetpointProgram loadProgram(const QString &path, QStringList *notes = nullptr);
};
