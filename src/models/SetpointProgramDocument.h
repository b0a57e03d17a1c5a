#pragma once

#include "models/SetpointProgram.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The setpoint program being edited, which the plot's markers and the program table both show.
// Points are kept in time order (a stable order: points of one time keep the order they came in)
// and each has an id that stays with it through every edit. A cycle belongs to the point that
// opens it and ends at a point named by its id, so adding, deleting or moving a point never
// changes where a cycle starts or ends: a point moved between them joins the cycle, one moved out
// of them leaves it.
//
// Every edit is checked against the limits of SetpointProgram (a point outside them is refused,
// naming it, and nothing changes) and can be undone. Each edit returns why it was refused, or an
// empty text, and `refused` says the same.
class SetpointProgramDocument : public QObject {
    Q_OBJECT
  public:
    using Id = std::uint64_t;

    struct Point {
        Id id = 0;
        double time = 0.0;         // s after the program's start, first cycle
        double temperature = 0.0;  // °C
        bool ramp = false;
        bool hold = false;
        // The point at which the cycle this point opens ends (it is not played in the cycle); 0
        // when this point opens no cycle.
        Id cycleUntil = 0;
        int cycleCount = 1;
        // As in SetpointProgram::Point.
        std::optional<double> rate = std::nullopt;
        std::optional<double> holdback = std::nullopt;
        std::optional<double> band = std::nullopt;
        std::optional<double> timeout = std::nullopt;
        bool timeout_aborts = false;
        std::optional<SetpointProgram::Stable> stable = std::nullopt;
        double cycle_add = 0.0;
        bool operator==(const Point &) const = default;
    };

    // Edits kept for undo; the oldest go first.
    static constexpr std::size_t MAX_UNDO = 200;

    explicit SetpointProgramDocument(QObject *parent = nullptr);

    const std::vector<Point> &points() const { return m_points; }
    std::size_t size() const { return m_points.size(); }
    bool empty() const { return m_points.empty(); }
    // The point's place in time order, or -1.
    int indexOf(Id id) const;
    // The program as it plays: cycles given by the place of their end points.
    SetpointProgram program() const;
    std::vector<std::pair<double, double>> setpoints() const;

    // A new point after those of the same time. `added` receives its id.
    QString addPoint(double time, double temperature, Id *added = nullptr);
    // Deletes a point and the cycle it opens. A point at which a cycle ends is refused: its cycle
    // would silently end elsewhere.
    QString removePoint(Id id);
    // A new time and temperature for a point, which takes its place in time order. The steps of
    // one drag pass `continuesDrag` after the first, so the whole drag is undone at once.
    QString movePoint(Id id, double time, double temperature, bool continuesDrag = false);
    // Replaces the point at `index` with `point`, whose `cycle_end` is an index into the program
    // as it is now. Refused when it would give the program a problem() it does not have yet.
    QString changePoint(std::size_t index, const SetpointProgram::Point &point);
    // Replaces the whole program (a plain one is put in time order). Refused, naming the point,
    // when a point is outside the limits or a cycle cannot be read.
    QString setProgram(const SetpointProgram &program);
    void clear();

    bool canUndo() const { return !m_locked && !m_undo.empty(); }
    bool canRedo() const { return !m_locked && !m_redo.empty(); }
    bool undo();
    bool redo();

    // While a program plays, its document takes no edits, undo or redo.
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }

  signals:
    // The points changed (an edit, an undo or redo, a load).
    void changed();
    // An edit was refused, and why.
    void refused(const QString &reason);
    // canUndo() or canRedo() may have changed.
    void historyChanged();

  private:
    // An edit as the points it takes out (at their places before it, ascending) and puts in (at
    // their places after it, ascending); undone by swapping the two.
    struct Edit {
        std::vector<std::pair<std::size_t, Point>> removed;
        std::vector<std::pair<std::size_t, Point>> inserted;
        // A whole program replaced: its end before and after.
        std::optional<std::pair<SetpointProgram::End, double>> endBefore;
        std::optional<std::pair<SetpointProgram::End, double>> endAfter;
    };

    void _apply(const Edit &edit);
    void _unapply(const Edit &edit);
    QString _refuse(const QString &reason);
    void _record(Edit edit);
    // Where `point` goes among the others when it leaves place `from` (or comes new, from = -1).
    std::size_t _placeFor(const Point &point, std::ptrdiff_t from) const;
    SetpointProgram _program(const std::vector<Point> &points) const;

    std::vector<Point> m_points;
    std::vector<Edit> m_undo;
    std::vector<Edit> m_redo;
    Id m_nextId = 1;
    SetpointProgram::End m_end = SetpointProgram::End::KeepSetpoint;
    double m_endSetpoint = 25.0;
    bool m_locked = false;
    // The last edit was a move that the next step of the same drag extends.
    bool m_dragOpen = false;
};
