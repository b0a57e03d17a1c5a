#pragma once

#include "HalvexWidgets/PlotGroupBox.h"
#include "models/Recording.h"
#include "models/SetpointProgram.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class QLabel;
class SetpointMarker;
class SetpointProgramDocument;
class SingleYPlot;

namespace PlotKit {
class InfiniteLine;
class MouseClickEvent;
class PlotCurveItem;
class SeriesData;
}  // namespace PlotKit

// The live temperature plot: the recording's readings against the time since its time zero, in
// stretches coloured by the driver status, with a read-out of the pointer's coordinates. It also
// hosts the setpoint program editor, drawn on the same plot.
//
// The readings are the recording's (models/Recording); the view draws each stretch as a slice of
// the recording's one series, beginning at the previous stretch's last point, so the stretches join
// without a gap and no point is stored twice. Until it is given one, the view shows a recording of
// its own.
class TemperaturePlotView : public PlotGroupBox {
    Q_OBJECT
  public:
    using Setpoint = std::pair<double, double>;

    // A drawn stretch, or the curve that draws the older stretches of one status.
    struct StatusCurve {
        PlotKit::PlotCurveItem *curve;
        int status;
    };

    explicit TemperaturePlotView(QWidget *parent = nullptr);
    ~TemperaturePlotView() override;

    // Shows `recording` from now on.
    void setRecording(Recording *recording);
    Recording *recording() const { return m_recording; }

    // Wall-clock seconds (SteadyWallClock) of the recording's time zero; absent until the first
    // reading or a program's start.
    std::optional<double> recording_start_time() const;

    SingleYPlot *plot;
    PlotKit::InfiniteLine *x_axis_line;
    PlotKit::InfiniteLine *y_axis_line;
    PlotKit::InfiniteLine *cross_h_line;
    PlotKit::InfiniteLine *cross_v_line;
    PlotKit::PlotCurveItem *setpoint_line;
    // Left of the read-out: which recording is shown, when it is not the one being made.
    QLabel *recording_label;
    QLabel *time_label;
    QLabel *time_value;
    QLabel *temp_label;
    QLabel *temp_value;

    // Whether the recording holds any reading; costs nothing however long it is.
    bool hasData() const;
    // Copies of the recorded times (s) and temperatures (°C), in arrival order.
    std::pair<std::vector<double>, std::vector<double>> getData() const;

    // The newest stretches, each a curve of its own, at most `kept_segments`; older ones are drawn by
    // one curve per status (archivedCurves), so a status that changes every few readings for weeks
    // keeps the plot small.
    const std::vector<StatusCurve> &stretchCurves() const { return m_segments; }
    const std::vector<StatusCurve> &archivedCurves() const { return m_archived; }
    std::size_t kept_segments = 256;
    bool plottingEnabled() const;
    QString theme() const { return m_theme; }
    bool setpointMode() const { return m_setpointMode; }
    // The markers of the program's points, in time order.
    const std::vector<SetpointMarker *> &setpointMarkers() const { return m_markers; }
    // The program the markers show and edit. The view has one of its own until it is given
    // another, which must outlive it or be replaced first.
    SetpointProgramDocument *programDocument() const { return m_document; }
    void setProgramDocument(SetpointProgramDocument *document);

    // Takes in what was typed into a marker's boxes but not yet entered, so the program read next
    // is the one the boxes show.
    void commitPendingEdits();
    // Whether the view keeps every reading in sight as readings arrive. A zoom or pan with the
    // mouse stops it; "View All", a double-click, a new recording and setFollowing(true) restart it.
    bool isFollowing() const { return m_following; }

    // The document's program, in time order.
    std::vector<Setpoint> getSetpoints() const;
    // Replaces the document's program, sorted by time. A time or temperature outside the program's
    // limits (or not finite) throws ValueError naming the point and leaves the program as it was.
    void loadSetpoints(const std::vector<Setpoint> &setpoints);
    // The program with its ramps, holds and cycles, in time order.
    SetpointProgram getProgram() const;
    // Replaces the program like loadSetpoints, keeping each point's ramp, hold and cycle.
    void loadProgram(const SetpointProgram &program);
    // While a program plays: what is planned after pass `cycle` (1-based, 0 outside a cycle) of
    // point `point` is drawn `seconds` later, the time its holds have waited so far. The markers
    // stay where the program puts them.
    void setPlannedShift(int point, double seconds, int cycle = 0);
    // The line is drawn through at most this many planned points (cycles make many of few).
    static constexpr std::size_t MAX_PLANNED_POINTS = 200000;

    // Writes the plot as shown (theme, curves, axes, grid) at its on-screen size: a PNG at the
    // screen's device pixel ratio, or an SVG when `path` ends in ".svg". Throws OSError when the
    // file cannot be written.
    void exportPlotImage(const QString &path);

  signals:
    void followingChanged(bool following);
    // The program was edited, loaded, cleared, or an edit undone or redone.
    void programChanged();

  public slots:
    void setFollowing(bool follow);
    // The recording's operations, for callers that hold the view.
    void updateTemperature(double temperature);
    void updateCurveColour(int status);
    void setPlottingEnabled(bool enabled);
    void clearPlot();
    void toggleGrid(bool show_grid);
    void setPlotColours(const QString &theme) override;
    void enableSetpointMode(bool enabled);
    void clearSetpoints();
    void _onCursorMoved(const QList<double> &coords);

  protected:
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private slots:
    void _onMouseClicked(PlotKit::MouseClickEvent *event);
    void _syncMarkers();
    void _updateMarkerPositions();
    void _deleteSetpoint(SetpointMarker *marker);

  private:
    void _onReadingsAdded();
    void _onRecordingReset();
    void _drawStretch(const Recording::Stretch &stretch);
    StatusCurve _newCurve(int status, std::size_t begin);
    QPen _statusPen(int status) const;
    SetpointMarker *_newMarker(double x, double y);
    void _markerMoved(SetpointMarker *marker);
    void _applyLinePens();
    void _syncFollowing();
    void _drawSetpointLine();

    Recording *m_recording = nullptr;
    // The series the curves draw, the one the recording had when they were made.
    std::shared_ptr<PlotKit::SeriesData> m_series;
    // Stretches of the recording that have a curve.
    std::size_t m_drawnStretches = 0;
    bool m_following = true;
    bool m_setpointMode = false;
    // Planned points after this one are drawn m_shiftSeconds later.
    std::size_t m_shiftAfter = 0;
    double m_shiftSeconds = 0.0;
    SetpointProgramDocument *m_document = nullptr;
    SetpointProgramDocument *m_ownDocument = nullptr;
    std::vector<SetpointMarker *> m_markers;
    // The document's program and its planned points, as last drawn.
    SetpointProgram m_program;
    std::vector<SetpointProgram::Planned> m_planned;
    QString m_theme = QStringLiteral("dark");
    std::vector<StatusCurve> m_segments;
    std::vector<StatusCurve> m_archived;
};
