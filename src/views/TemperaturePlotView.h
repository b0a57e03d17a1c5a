#pragma once

#include "HalvexWidgets/PlotGroupBox.h"
#include "models/RecordingExport.h"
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

class JournalChunkSource;
class QLabel;
class QThreadPool;
class RecordingJournalReader;
class SetpointMarker;
class SetpointProgramDocument;
class SingleYPlot;

namespace PlotKit {
class InfiniteLine;
class MouseClickEvent;
class PlotCurveItem;
class SeriesData;
}  // namespace PlotKit

// The live temperature plot: every reading against the time since the recording started, in
// stretches coloured by the driver status, with a read-out of the pointer's coordinates. It also
// hosts the setpoint program editor, drawn on the same plot.
//
// A recording is one shared series, held once however long it runs; each coloured stretch is a
// slice of it that begins at the previous stretch's last point, so the stretches join without a
// gap and no point is stored twice.
class TemperaturePlotView : public PlotGroupBox {
    Q_OBJECT
  public:
    using Setpoint = std::pair<double, double>;

    struct CurveSegment {
        PlotKit::PlotCurveItem *curve;
        int status;
    };

    explicit TemperaturePlotView(QWidget *parent = nullptr);
    ~TemperaturePlotView() override;

    // Wall-clock seconds (SteadyWallClock) of the plot's time zero; absent until the
    // first reading or until the control presenter sets it.
    std::optional<double> recording_start_time;

    SingleYPlot *plot;
    PlotKit::InfiniteLine *x_axis_line;
    PlotKit::InfiniteLine *y_axis_line;
    PlotKit::InfiniteLine *cross_h_line;
    PlotKit::InfiniteLine *cross_v_line;
    PlotKit::PlotCurveItem *setpoint_line;
    QLabel *time_label;
    QLabel *time_value;
    QLabel *temp_label;
    QLabel *temp_value;

    // Whether any reading is plotted; costs nothing however long the recording.
    bool hasData() const;
    std::size_t pointCount() const;
    // Copies of the plotted times (s) and temperatures (°C), in arrival order.
    std::pair<std::vector<double>, std::vector<double>> getData() const;
    // Hands the plotted points to `visit` in order, a stored chunk at a time, without copying: for
    // writers that stream a long recording to a file. The plot must not grow during the visit, and
    // must hold every reading in memory (see hasDroppedReadings). getData gives estimates for
    // readings not in memory.
    void visitData(const std::function<void(const double *times, const double *temperatures,
                                            std::size_t count)> &visit) const;

    // The newest stretches of one status, at most `kept_segments`; older ones are drawn by one
    // curve per status (archivedCurves), so a status that changes every few readings for weeks
    // keeps the plot small.
    const std::vector<CurveSegment> &segments() const { return _segments; }
    const std::vector<CurveSegment> &archivedCurves() const { return _archived; }
    std::size_t kept_segments = 256;
    int curveStatus() const { return _curve_status; }
    bool plottingEnabled() const { return _plotting_enabled; }
    QString theme() const { return _theme; }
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
    bool isFollowing() const { return _following; }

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

    // Where a cleared long recording is handed back off the user-interface thread; without a pool it
    // is freed at once. The pool must outlive the view's clears.
    void setReleasePool(QThreadPool *pool) { _release_pool = pool; }

    // A long recording keeps in memory only a min/max summary, its latest readings and a few read
    // back, reading older ones back from its journal at `path` (which holds the recording's readings
    // in order) on `pool`, through `reader` when one is open. A new or loaded recording keeps every reading
    // until this is called again.
    void pageFromJournal(const QString &path, QThreadPool *pool,
                         std::shared_ptr<RecordingJournalReader> reader = {});
    // The journal stopped: every reading from now on stays in memory.
    void stopPaging();
    bool isPaging() const { return _paging != nullptr; }
    // Some readings are now only in the journal.
    bool hasDroppedReadings() const;
    // For tests: chunks of a paged recording kept in memory, newest and read back.
    std::size_t paging_resident_chunks;
    std::size_t paging_cached_chunks;

    // How a save copies the plotted readings: from memory on the owner's thread (exportRows), and
    // those no longer in memory from the journal on the writer's thread (streamExport, which also
    // keeps the rest in memory until the save has ended).
    RecordingExport::BlockSource exportRows() const;
    void streamExport(RecordingExport *exporter) const;

    // The clock behind elapsed times, wall-clock seconds; tests replace it.
    using Clock = std::function<double()>;
    void setClock(Clock clock);

    // Writes the plot as shown (theme, curves, axes, grid) at its on-screen size: a PNG at the
    // screen's device pixel ratio, or an SVG when `path` ends in ".svg". Throws OSError when the
    // file cannot be written.
    void exportPlotImage(const QString &path);

    // Replaces the recording with stored readings: elapsed seconds since `start_time`, °C and the
    // driver status each reading was drawn in; no line leads to the readings at the indices in
    // `gaps`. Later readings continue it.
    void loadRecording(double start_time, std::span<const double> elapsed,
                       std::span<const double> temperatures, std::span<const std::int32_t> statuses,
                       std::span<const std::size_t> gaps = {});
    // Adds a reading taken `elapsed` seconds after recording_start_time, which must be set: for
    // readings that stand for an interval, stamped with its mean time rather than their arrival.
    void addReading(double elapsed, double temperature);
    // Continues a loaded recording with more stored readings, as loadRecording takes them (`gaps`
    // are indices into these spans): a long recording is read and drawn a stretch at a time.
    void appendRecording(std::span<const double> elapsed, std::span<const double> temperatures,
                         std::span<const std::int32_t> statuses, std::span<const std::size_t> gaps = {});
    // No line joins the next reading to the last: nothing was recorded between them.
    void breakLine() { _break_pending = true; }

  signals:
    // A reading was added to the curve drawn in `status`.
    void readingPlotted(double elapsed, double temperature, int status);
    void recordingCleared();
    void followingChanged(bool following);
    // The program was edited, loaded, cleared, or an edit undone or redone.
    void programChanged();

  public slots:
    void setFollowing(bool follow);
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
    CurveSegment _newSegment(int status, bool join);
    void _addSegment(int status, bool join);
    QPen _statusPen(int status) const;
    double _now() const;
    SetpointMarker *_newMarker(double x, double y);
    void _markerMoved(SetpointMarker *marker);
    void _applyLinePens();
    void _syncFollowing();
    void _drawSetpointLine();

    bool _following = true;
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
    QString _theme = QStringLiteral("dark");
    bool _break_pending = false;
    bool _plotting_enabled = true;
    int _curve_status = 0;
    std::shared_ptr<PlotKit::SeriesData> _recording;
    std::shared_ptr<JournalChunkSource> _paging;
    std::vector<CurveSegment> _segments;
    std::vector<CurveSegment> _archived;
    Clock _clock;
    QThreadPool *_release_pool = nullptr;
};
