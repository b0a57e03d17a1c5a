/*
 * Edits a list of points through records that can be played forwards and backwards. An edit checks
 * its input, builds an Edit, lets _apply() change the list and hands the record to _record(),
 * which stores it for undo and tells the listeners; a continued drag extends the last record
 * instead. undo() and redo() move records between two stacks. Cycles become indices only in
 * _program(), so places may shift freely in between. The list has to stay in time order, because
 * _placeFor() stops at the first later point.
 */
#include "models/SetpointProgramDocument.h"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <unordered_map>

namespace {

QString lockedText() {
    return QStringLiteral("The program cannot be edited while it plays.");
}

}  // namespace

SetpointProgramDocument::SetpointProgramDocument(QObject *parent) : QObject(parent) {}

int SetpointProgramDocument::indexOf(Id id) const {
    const auto it =
        std::find_if(m_points.begin(), m_points.end(), [id](const Point &p) { return p.id == id; });
    return it == m_points.end() ? -1 : static_cast<int>(it - m_points.begin());
}

namespace {

// The members beyond time, temperature, ramp, hold and cycle, which the document keeps as given.
template <typename From, typename To>
void copyOptions(const From &from, To &to) {
    // This serves both directions, from a program's point to the document's and back. A new option
    // needs a line here, or it is lost on the way.
    to.rate = from.rate;
    to.holdback = from.holdback;
    to.band = from.band;
    to.timeout = from.timeout;
    to.timeout_aborts = from.timeout_aborts;
    to.stable = from.stable;
    to.cycle_add = from.cycle_add;
}

}  // namespace

SetpointProgram SetpointProgramDocument::_program(const std::vector<Point> &points) const {
    std::unordered_map<Id, int> places;
    places.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        places.emplace(points[i].id, static_cast<int>(i));
    SetpointProgram program;
    program.points.reserve(points.size());
    for (const Point &point : points) {
        SetpointProgram::Point played{point.time, point.temperature, point.ramp, point.hold};
        copyOptions(point, played);
        if (point.cycleUntil != 0) {
            const auto end = places.find(point.cycleUntil);
            if (end != places.end()) {
                played.cycle_end = end->second;
                played.cycle_count = point.cycleCount;
            }
        }
        program.points.push_back(played);
    }
    // An empty document gives a default program whatever end is stored; the stored end stays and
    // shows again once there is a point.
    if (!program.points.empty()) {
        program.end = m_end;
        program.end_setpoint = m_endSetpoint;
    }
    return program;
}

SetpointProgram SetpointProgramDocument::program() const {
    return _program(m_points);
}

std::vector<std::pair<double, double>> SetpointProgramDocument::setpoints() const {
    std::vector<std::pair<double, double>> result;
    result.reserve(m_points.size());
    for (const Point &point : m_points)
        result.emplace_back(point.time, point.temperature);
    return result;
}

std::size_t SetpointProgramDocument::_placeFor(const Point &point, std::ptrdiff_t from) const {
    // The others stay in order; among those of the same time, the point keeps its side of each.
    std::size_t place = 0;
    // The moved point is skipped without being counted, so the result is a place in the list after
    // its removal, as _apply() needs it. With times 0, 10 and 20, the first point moved to 10 gets
    // place 0 and stays before its equal; the last one moved there gets place 2 and stays behind
    // it, as does a new point.
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        if (static_cast<std::ptrdiff_t>(i) == from)
            continue;
        const double time = m_points[i].time;
        const bool after =
            time > point.time || (time == point.time && from >= 0 && static_cast<std::ptrdiff_t>(i) > from);
        if (after)
            break;
        ++place;
    }
    return place;
}

void SetpointProgramDocument::_apply(const Edit &edit) {
    // Taking out from the back leaves the earlier places valid, and putting in from the front
    // makes each place the final one. This is why both lists must be ascending and all removals
    // come first.
    for (auto it = edit.removed.rbegin(); it != edit.removed.rend(); ++it)
        m_points.erase(m_points.begin() + static_cast<std::ptrdiff_t>(it->first));
    for (const auto &[place, point] : edit.inserted)
        m_points.insert(m_points.begin() + static_cast<std::ptrdiff_t>(place), point);
    if (edit.endAfter)
        std::tie(m_end, m_endSetpoint) = *edit.endAfter;
}

void SetpointProgramDocument::_unapply(const Edit &edit) {
    _apply(Edit{edit.inserted, edit.removed, edit.endAfter, edit.endBefore});
}

QString SetpointProgramDocument::_refuse(const QString &reason) {
    emit refused(reason);
    return reason;
}

void SetpointProgramDocument::_record(Edit edit) {
    // The caller has applied the edit already. Undone edits name places in a list that this edit
    // has replaced, so redo is emptied below.
    m_dragOpen = false;
    m_undo.push_back(std::move(edit));
    if (m_undo.size() > MAX_UNDO)
        m_undo.erase(m_undo.begin());
    m_redo.clear();
    emit changed();
    emit historyChanged();
}

QString SetpointProgramDocument::addPoint(double time, double temperature, Id *added) {
    if (m_locked)
        return _refuse(lockedText());
    Point point;
    point.time = time;
    point.temperature = temperature;
    const std::size_t place = _placeFor(point, -1);
    if (QString problem = SetpointProgram::limitProblem(place, time, temperature); !problem.isEmpty())
        return _refuse(problem);
    point.id = m_nextId++;
    Edit edit;
    edit.inserted.emplace_back(place, point);
    _apply(edit);
    // The id is handed over before _record() emits `changed`, so it can be used while the
    // listeners run.
    if (added)
        *added = point.id;
    _record(std::move(edit));
    return {};
}

QString SetpointProgramDocument::removePoint(Id id) {
    if (m_locked)
        return _refuse(lockedText());
    const int place = indexOf(id);
    if (place < 0)
        return {};
    // An opener carries its cycle itself, so it can go without changing another point. Without its
    // end point, an opener would hold an id that leads nowhere, and _program() would drop the
    // cycle.
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        if (m_points[i].cycleUntil == id)
            return _refuse(QStringLiteral("Point %1 ends the cycle of point %2: change or remove that "
                                          "cycle first.")
                               .arg(place + 1)
                               .arg(i + 1));
    }
    Edit edit;
    edit.removed.emplace_back(static_cast<std::size_t>(place), m_points[static_cast<std::size_t>(place)]);
    _apply(edit);
    _record(std::move(edit));
    return {};
}

QString SetpointProgramDocument::movePoint(Id id, double time, double temperature, bool continuesDrag) {
    if (m_locked)
        return _refuse(lockedText());
    const int from = indexOf(id);
    if (from < 0)
        return {};
    // This refers into m_points and is invalid once _apply() has changed the list, so everything
    // needed from it is copied before that.
    const Point &old = m_points[static_cast<std::size_t>(from)];
    if (old.time == time && old.temperature == temperature)
        return {};
    Point moved = old;
    moved.time = time;
    moved.temperature = temperature;
    const std::size_t place = _placeFor(moved, from);
    if (QString problem = SetpointProgram::limitProblem(place, time, temperature); !problem.isEmpty())
        return _refuse(problem);
    Edit edit;
    edit.removed.emplace_back(static_cast<std::size_t>(from), old);
    edit.inserted.emplace_back(place, moved);
    _apply(edit);
    // Other edits, undo, redo and a change of the lock clear m_dragOpen, so a step that arrives
    // after one of them starts a record of its own.
    const bool extends = continuesDrag && m_dragOpen && !m_undo.empty() &&
                         m_undo.back().inserted.size() == 1 && m_undo.back().inserted.front().second.id == id;
    // `removed` keeps the place before the drag: a point dragged from place 0 to 1 and then to 2
    // leaves one record, out at 0 and in at 2. That can be undone because the other points kept
    // their order.
    if (extends) {
        // The drag so far and this step are one edit: from where the drag began to here.
        m_undo.back().inserted = edit.inserted;
        emit changed();
    } else {
        _record(std::move(edit));
    }
    // This has to follow _record(), which clears it.
    m_dragOpen = true;
    return {};
}

QString SetpointProgramDocument::changePoint(std::size_t index, const SetpointProgram::Point &point) {
    if (m_locked)
        return _refuse(lockedText());
    if (index >= m_points.size())
        return {};
    if (QString problem = SetpointProgram::limitProblem(index, point.time, point.temperature);
        !problem.isEmpty())
        return _refuse(problem);
    const bool cycle = point.cycle_end >= 0 && point.cycle_end < static_cast<int>(m_points.size());
    if (point.cycle_end >= 0 && !cycle) {
        // An end that does not exist cannot be held by id; the program's rules say what is wrong.
        SetpointProgram asked = program();
        asked.points[index] = point;
        return _refuse(asked.problem());
    }
    // Adding and moving check only the limits, so the document may have a problem already, for
    // instance a ramp on the last point after a deletion.
    const QString before = program().problem();
    const Point &old = m_points[index];
    Point changed = old;
    changed.time = point.time;
    changed.temperature = point.temperature;
    changed.ramp = point.ramp;
    changed.hold = point.hold;
    // The index counts in the list as it stands, so it becomes an id before the point changes
    // place.
    changed.cycleUntil = cycle ? m_points[static_cast<std::size_t>(point.cycle_end)].id : 0;
    changed.cycleCount = cycle ? point.cycle_count : 1;
    copyOptions(point, changed);
    if (changed == old)
        return {};
    Edit edit;
    edit.removed.emplace_back(index, old);
    edit.inserted.emplace_back(_placeFor(changed, static_cast<std::ptrdiff_t>(index)), changed);
    _apply(edit);
    const QString problem = program().problem();
    // The texts are compared, so an edit that leaves an old problem as it was goes through. The
    // trial was neither recorded nor announced; taking it back leaves the history as it was.
    if (!problem.isEmpty() && problem != before) {
        _unapply(edit);
        return _refuse(problem);
    }
    _record(std::move(edit));
    return {};
}

QString SetpointProgramDocument::setProgram(const SetpointProgram &program) {
    if (m_locked)
        return _refuse(lockedText());
    const std::size_t count = program.points.size();
    for (std::size_t i = 0; i < count; ++i) {
        const SetpointProgram::Point &point = program.points[i];
        if (QString problem = SetpointProgram::limitProblem(i, point.time, point.temperature);
            !problem.isEmpty())
            return _refuse(problem);
        // Ends are turned into ids by their index below, so a wrong one must be stopped here. A
        // ramp on the last point, by contrast, is let in and left for problem() to report.
        if (point.cycle_end >= 0 &&
            (point.cycle_end <= static_cast<int>(i) || point.cycle_end >= static_cast<int>(count)))
            return _refuse(program.problem());
    }
    SetpointProgram ordered = program;
    ordered.sortPlainSteps();
    // Steps whose only extra is an end other than KeepSetpoint count as not plain: out of order
    // they are refused, not sorted.
    if (!ordered.isPlain()) {
        for (std::size_t i = 1; i < count; ++i) {
            if (ordered.points[i].time < ordered.points[i - 1].time)
                return _refuse(ordered.problem());
        }
    }
    Edit edit;
    edit.removed.reserve(m_points.size());
    for (std::size_t i = 0; i < m_points.size(); ++i)
        edit.removed.emplace_back(i, m_points[i]);
    edit.inserted.reserve(count);
    // Fresh ids keep the new points apart from those that undo may bring back. Counting from
    // `first` lets a cycle name an end not built yet: with `first` at 8, a `cycle_end` of 2
    // becomes id 10.
    const Id first = m_nextId;
    m_nextId += count;
    for (std::size_t i = 0; i < count; ++i) {
        const SetpointProgram::Point &from = ordered.points[i];
        Point point{first + i, from.time, from.temperature, from.ramp, from.hold};
        copyOptions(from, point);
        if (from.cycle_end >= 0) {
            point.cycleUntil = first + static_cast<Id>(from.cycle_end);
            point.cycleCount = from.cycle_count;
        }
        edit.inserted.emplace_back(i, point);
    }
    edit.endBefore = {m_end, m_endSetpoint};
    edit.endAfter = {program.end, program.end_setpoint};
    // Emptying a document without points is still an edit when it changes the end.
    if (edit.removed.empty() && edit.inserted.empty() && *edit.endBefore == *edit.endAfter)
        return {};
    _apply(edit);
    _record(std::move(edit));
    return {};
}

// The end goes back to its default too, and all of it is undone as one edit. A refusal while
// locked shows only through `refused`.
void SetpointProgramDocument::clear() {
    setProgram({});
}

bool SetpointProgramDocument::undo() {
    if (!canUndo())
        return false;
    Edit edit = std::move(m_undo.back());
    m_undo.pop_back();
    _unapply(edit);
    m_redo.push_back(std::move(edit));
    // Otherwise the next step of a drag could extend the older record that is now on top.
    m_dragOpen = false;
    emit changed();
    emit historyChanged();
    return true;
}

bool SetpointProgramDocument::redo() {
    if (!canRedo())
        return false;
    Edit edit = std::move(m_redo.back());
    m_redo.pop_back();
    _apply(edit);
    m_undo.push_back(std::move(edit));
    m_dragOpen = false;
    emit changed();
    emit historyChanged();
    return true;
}

void SetpointProgramDocument::setLocked(bool locked) {
    if (locked == m_locked)
        return;
    // canUndo() and canRedo() depend on the lock, so listeners are told although both stacks keep
    // their contents.
    m_locked = locked;
    m_dragOpen = false;
    emit historyChanged();
}
