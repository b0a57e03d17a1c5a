#include "views/TemperaturePlotView.h"

#include "Foundation/ErrorKinds.h"
#include "HalvexPlotWidgets/SingleYPlot.h"
#include "PlotKit/GraphicsScene.h"
#include "PlotKit/InfiniteLine.h"
#include "PlotKit/MouseClickEvent.h"
#include "PlotKit/PlotCurveItem.h"
#include "PlotKit/ViewBox.h"
#include "models/SetpointProgramDocument.h"
#include "util/Defaults.h"
#include "views/SetpointMarker.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSvgGenerator>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace {

// A theme name other than "dark" draws as light, as the group box colours it.
QColor themeColour(const Defaults::ThemeColour &colour, const QString &theme) {
    return QColor(colour.value(theme, colour.value(QStringLiteral("light"))));
}

// A cosmetic pen keeps its width in pixels at any zoom; otherwise the width would be scaled with
// the axes.
QPen cosmeticPen(const QColor &colour, double width, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(colour, width, style);
    pen.setCosmetic(true);
    return pen;
}

}  // namespace

TemperaturePlotView::TemperaturePlotView(QWidget *parent) : PlotGroupBox(parent) {
    plot = new SingleYPlot(
        {.x_label = tr("Time (s)"), .y_label = tr("Temperature (°C)"), .enable_menu = true}, this);
    addPlotWidgets(plot);

    x_axis_line = new PlotKit::InfiniteLine(0.0, 0.0);
    y_axis_line = new PlotKit::InfiniteLine(0.0, 90.0);
    cross_h_line = new PlotKit::InfiniteLine(0.0, 0.0);
    cross_v_line = new PlotKit::InfiniteLine(0.0, 90.0);
    for (PlotKit::InfiniteLine *line : {x_axis_line, y_axis_line, cross_h_line, cross_v_line})
        plot->addItem(line, true);
    setpoint_line = new PlotKit::PlotCurveItem();
    plot->addItem(setpoint_line);
    cross_h_line->hide();
    cross_v_line->hide();

    time_label = new QLabel(tr("Time: "), this);
    time_value = new QLabel(QStringLiteral("-"), this);
    temp_label = new QLabel(tr("Temperature: "), this);
    temp_value = new QLabel(QStringLiteral("-"), this);
    // Says which recording is shown when it is not the one being made.
    recording_label = new QLabel(this);
    QFont strong = recording_label->font();
    strong.setBold(true);
    recording_label->setFont(strong);
    recording_label->hide();
    auto *readout = new QHBoxLayout();
    readout->setContentsMargins(0, 0, 0, 0);
    readout->addWidget(recording_label);
    readout->addStretch();
    readout->addWidget(time_label);
    readout->addWidget(time_value);
    readout->addSpacing(12);
    readout->addWidget(temp_label);
    readout->addWidget(temp_value);
    auto *layout = new QGridLayout(this);
    layout->addWidget(plot, 0, 0);
    layout->addLayout(readout, 1, 0);

    connect(plot, &SingleYPlot::coord_signal, this, &TemperaturePlotView::_onCursorMoved);
    connect(plot->viewBox(), &PlotKit::ViewBox::rangeChanged, this,
            &TemperaturePlotView::_updateMarkerPositions);
    // A resize moves the data area's pixels without changing its range.
    connect(plot->viewBox(), &PlotKit::ViewBox::resized, this, &TemperaturePlotView::_updateMarkerPositions);
    connect(plot->viewBox(), &PlotKit::ViewBox::rangeChanged, this, &TemperaturePlotView::_syncFollowing);
    // "View All" fits the view once; here it also brings the live reading back into sight for good.
    if (QMenu *menu = plot->viewBox()->menu()) {
        for (QAction *action : menu->actions()) {
            if (action->text() == PlotKit::ViewBox::tr("View All"))
                connect(action, &QAction::triggered, this, [this] { setFollowing(true); });
        }
    }
    plot->viewport()->installEventFilter(this);

    m_ownDocument = new SetpointProgramDocument(this);
    setProgramDocument(m_ownDocument);
    setPlotColours(QStringLiteral("dark"));
    setRecording(new Recording(nullptr, this));
}

TemperaturePlotView::~TemperaturePlotView() {
    // Its own recording goes with the widget's children; the view must not hear of it then.
    if (m_recording)
        disconnect(m_recording, nullptr, this, nullptr);
    // Markers hold items of the plot's scene; they go while the plot still stands.
    for (SetpointMarker *marker : m_markers)
        delete marker;
    m_markers.clear();
}

// ---- live curve ----

void TemperaturePlotView::setRecording(Recording *recording) {
    if (recording == m_recording)
        return;
    if (m_recording)
        disconnect(m_recording, nullptr, this, nullptr);
    Recording *own = m_recording && m_recording->parent() == this ? m_recording : nullptr;
    m_recording = recording;
    connect(m_recording, &Recording::readingsAdded, this, &TemperaturePlotView::_onReadingsAdded);
    connect(m_recording, &Recording::reset, this, &TemperaturePlotView::_onRecordingReset);
    // A recording that goes before the view leaves it an empty one of its own.
    connect(m_recording, &QObject::destroyed, this, [this] {
        m_recording = nullptr;
        setRecording(new Recording(nullptr, this));
    });
    _onRecordingReset();
    _onReadingsAdded();
    delete own;
}

std::optional<double> TemperaturePlotView::recording_start_time() const {
    return m_recording->startTime();
}

bool TemperaturePlotView::hasData() const {
    return m_recording->hasData();
}

std::pair<std::vector<double>, std::vector<double>> TemperaturePlotView::getData() const {
    return m_recording->data();
}

bool TemperaturePlotView::plottingEnabled() const {
    return m_recording->isEnabled();
}

void TemperaturePlotView::updateTemperature(double temperature) {
    m_recording->addTemperature(temperature);
}

void TemperaturePlotView::updateCurveColour(int status) {
    m_recording->setStatus(status);
}

void TemperaturePlotView::setPlottingEnabled(bool enabled) {
    m_recording->setEnabled(enabled);
}

void TemperaturePlotView::clearPlot() {
    m_recording->clear();
}

QPen TemperaturePlotView::_statusPen(int status) const {
    const Defaults::ThemeColour *colour = &Defaults::DRIVER_DISABLED_COLOUR;
    switch (status) {
        case 1:
            colour = &Defaults::TEMP_REACHED_COLOUR;
            break;
        case 2:
            colour = &Defaults::HEATING_COLOUR;
            break;
        case 3:
            colour = &Defaults::COOLING_COLOUR;
            break;
        default:
            break;
    }
    return cosmeticPen(themeColour(*colour, m_theme), 3);
}

// An open slice of the recording's series from `begin`.
TemperaturePlotView::StatusCurve TemperaturePlotView::_newCurve(int status, std::size_t begin) {
    auto *curve = new PlotKit::PlotCurveItem();
    curve->setPen(_statusPen(status));
    curve->setSeries(m_series, begin);
    plot->addItem(curve);
    return {curve, status};
}

// A joined stretch is drawn from the last reading of the one before, which that one ends on.
void TemperaturePlotView::_drawStretch(const Recording::Stretch &stretch) {
    const std::size_t begin = stretch.joined && stretch.begin > 0 ? stretch.begin - 1 : stretch.begin;
    // The series already holds the new stretch's first readings; the stretch before ends where it begins.
    if (!m_segments.empty())
        m_segments.back().curve->seal(stretch.begin);
    if (m_segments.size() < std::max<std::size_t>(kept_segments, 1)) {
        m_segments.push_back(_newCurve(stretch.status, begin));
        return;
    }
    // The oldest stretch joins its status's curve, which holds it in 16 bytes, and its item shows
    // the new stretch: a status that keeps changing makes and drops no items.
    StatusCurve oldest = m_segments.front();
    m_segments.erase(m_segments.begin());
    const PlotKit::PlotCurveItem::Slice slice{oldest.curve->sliceBegin(), oldest.curve->sliceEnd()};
    auto archive = std::find_if(m_archived.begin(), m_archived.end(),
                                [&oldest](const StatusCurve &a) { return a.status == oldest.status; });
    if (slice.end <= slice.begin) {
        // Nothing to keep.
    } else if (archive == m_archived.end()) {
        auto *curve = new PlotKit::PlotCurveItem();
        curve->setPen(_statusPen(oldest.status));
        curve->setSeries(m_series, slice.begin, slice.end);
        plot->addItem(curve);
        m_archived.push_back({curve, oldest.status});
    } else {
        archive->curve->addSlice(slice.begin, slice.end);
    }
    oldest.curve->setPen(_statusPen(stretch.status));
    oldest.curve->setSeries(m_series, begin);
    oldest.status = stretch.status;
    m_segments.push_back(oldest);
}

void TemperaturePlotView::_onReadingsAdded() {
    const std::size_t stretches = m_recording->stretchCount();
    if (m_drawnStretches == stretches) {
        if (!m_segments.empty())
            m_segments.back().curve->seriesAppended();
        return;
    }
    // The stretch drawn last may have grown before the next began.
    if (!m_segments.empty())
        m_segments.back().curve->seriesAppended();
    for (; m_drawnStretches < stretches; ++m_drawnStretches)
        _drawStretch(m_recording->stretch(m_drawnStretches));
    m_segments.back().curve->seriesAppended();
}

void TemperaturePlotView::_onRecordingReset() {
    if (m_series)
        plot->viewBox()->deleteCurvesOf(m_series.get());
    m_segments.clear();
    m_archived.clear();
    m_drawnStretches = 0;
    m_series = m_recording->series();
    setFollowing(true);
}

void TemperaturePlotView::toggleGrid(bool show_grid) {
    plot->showGrid(show_grid, show_grid, plot->grid_alpha);
}

void TemperaturePlotView::_applyLinePens() {
    const QPen axisPen = cosmeticPen(themeColour(Defaults::AXIS_COLOUR, m_theme), 1);
    x_axis_line->setPen(axisPen);
    y_axis_line->setPen(axisPen);
    const QColor cross = themeColour(Defaults::CROSS_COLOUR, m_theme);
    cross_h_line->setPen(cosmeticPen(cross, 1));
    cross_v_line->setPen(cosmeticPen(cross, 1));
    setpoint_line->setPen(cosmeticPen(cross, 2, Qt::DashLine));
}

void TemperaturePlotView::setPlotColours(const QString &theme) {
    PlotGroupBox::setPlotColours(theme);
    m_theme = theme;
    for (const StatusCurve &segment : m_segments)
        segment.curve->setPen(_statusPen(segment.status));
    for (const StatusCurve &archive : m_archived)
        archive.curve->setPen(_statusPen(archive.status));
    _applyLinePens();
    const QString cross = themeColour(Defaults::CROSS_COLOUR, m_theme).name(QColor::HexRgb).toUpper();
    for (SetpointMarker *marker : m_markers)
        marker->setColor(cross);
}

// ---- cursor read-out ----

void TemperaturePlotView::_onCursorMoved(const QList<double> &coords) {
    if (coords.size() < 2)
        return;
    time_value->setText(QString::number(coords[0], 'f', 1) + QStringLiteral(" s"));
    temp_value->setText(QString::number(coords[1], 'f', 1) + QStringLiteral(" °C"));
    if (m_setpointMode) {
        cross_v_line->setValue(coords[0]);
        cross_h_line->setValue(coords[1]);
    }
}

// A left double-click resumes following. The event is not consumed here but goes on to the base
// class, whose result decides whether the plot receives it.
bool TemperaturePlotView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == plot->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        setFollowing(true);
    return PlotGroupBox::eventFilter(watched, event);
}

void TemperaturePlotView::setFollowing(bool follow) {
    plot->viewBox()->enableAutoRange(PlotKit::ViewBox::XYAxes, follow);
    // Called directly because switching auto-range need not change the range, in which case no
    // rangeChanged signal would bring the state up to date.
    _syncFollowing();
}

void TemperaturePlotView::_syncFollowing() {
    const bool following = plot->viewBox()->isAutoRangeEnabled(PlotKit::ViewBox::XYAxes);
    if (following == m_following)
        return;
    m_following = following;
    emit followingChanged(following);
}

void TemperaturePlotView::leaveEvent(QEvent *event) {
    time_value->setText(QStringLiteral("-"));
    temp_value->setText(QStringLiteral("-"));
    PlotGroupBox::leaveEvent(event);
}

// ---- setpoint program ----

void TemperaturePlotView::setProgramDocument(SetpointProgramDocument *document) {
    if (document == m_document)
        return;
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    connect(m_document, &SetpointProgramDocument::changed, this, &TemperaturePlotView::_syncMarkers);
    if (m_ownDocument && m_ownDocument != document) {
        delete m_ownDocument;
        m_ownDocument = nullptr;
    }
    _syncMarkers();
}

void TemperaturePlotView::enableSetpointMode(bool enabled) {
    m_setpointMode = enabled;
    // Editing shows the program as written, not as the last run shifted it.
    if (enabled && m_shiftSeconds != 0.0) {
        m_shiftSeconds = 0.0;
        _drawSetpointLine();
    }
    cross_h_line->setVisible(enabled);
    cross_v_line->setVisible(enabled);
    for (SetpointMarker *marker : m_markers) {
        marker->setWidgetsVisible(enabled);
        marker->setMovable(enabled);
    }
    auto *scene = plot->graphicsScene();
    if (enabled)
        connect(scene, &PlotKit::GraphicsScene::mouseClicked, this, &TemperaturePlotView::_onMouseClicked,
                Qt::UniqueConnection);
    else
        disconnect(scene, &PlotKit::GraphicsScene::mouseClicked, this, &TemperaturePlotView::_onMouseClicked);
}

SetpointMarker *TemperaturePlotView::_newMarker(double x, double y) {
    const QString colour = themeColour(Defaults::CROSS_COLOUR, m_theme).name(QColor::HexRgb).toUpper();
    auto *marker = new SetpointMarker(plot, x, y, colour, this);
    if (m_setpointMode) {
        marker->setWidgetsVisible(true);
        marker->setMovable(true);
    }
    connect(marker, &SetpointMarker::change_signal, this, [this, marker] { _markerMoved(marker); });
    connect(marker, &SetpointMarker::delete_signal, this, &TemperaturePlotView::_deleteSetpoint);
    return marker;
}

void TemperaturePlotView::_onMouseClicked(PlotKit::MouseClickEvent *event) {
    if (event->button() != Qt::LeftButton || event->isAccepted())
        return;
    const QPointF scenePos = event->scenePos();
    if (!plot->viewBox()->sceneRectangle().contains(scenePos))
        return;
    for (const SetpointMarker *marker : m_markers) {
        if (marker->containsScenePos(scenePos))
            return;
    }
    // A click beside the limits means the limit: the point appears where the user sees it.
    const QPointF data = plot->viewBox()->mapSceneToView(scenePos);
    const auto [time, temperature] = SetpointMarker::_clamp(data.x(), data.y());
    m_document->addPoint(time, temperature);
    event->accept();
}

void TemperaturePlotView::_markerMoved(SetpointMarker *marker) {
    const auto [time, temperature] = marker->getValues();
    // A refused move puts the marker back where the document has it.
    if (!m_document->movePoint(marker->id(), time, temperature, marker->continuesDrag()).isEmpty())
        _syncMarkers();
}

void TemperaturePlotView::_syncMarkers() {
    // Markers follow the document's points by id: a dragged marker stays the same object.
    std::unordered_map<SetpointProgramDocument::Id, SetpointMarker *> byId;
    byId.reserve(m_markers.size());
    for (SetpointMarker *marker : m_markers)
        byId.emplace(marker->id(), marker);
    std::vector<SetpointMarker *> markers;
    markers.reserve(m_document->size());
    for (const SetpointProgramDocument::Point &point : m_document->points()) {
        SetpointMarker *marker = nullptr;
        if (const auto it = byId.find(point.id); it != byId.end()) {
            marker = it->second;
            byId.erase(it);
            marker->setValues(point.time, point.temperature);
        } else {
            marker = _newMarker(point.time, point.temperature);
            marker->setId(point.id);
        }
        markers.push_back(marker);
    }
    for (const auto &[id, marker] : byId) {
        marker->remove();
        marker->deleteLater();
    }
    m_markers = std::move(markers);
    if (m_document->empty())
        m_shiftSeconds = 0.0;
    m_program = m_document->program();
    m_planned = m_program.plan(MAX_PLANNED_POINTS);
    _drawSetpointLine();
    emit programChanged();
}

void TemperaturePlotView::_drawSetpointLine() {
    // Drawn as it will play, every pass of every cycle: a step holds its temperature until the
    // next planned point and then jumps; a ramp runs straight to the next point's temperature
    // (in a cycle's last pass and in every other alike).
    const SetpointProgram &program = m_program;
    const std::vector<SetpointProgram::Planned> &planned = m_planned;
    std::vector<double> times;
    std::vector<double> temperatures;
    times.reserve(2 * planned.size());
    temperatures.reserve(2 * planned.size());
    const auto plannedTime = [&](std::size_t k) {
        return k > m_shiftAfter ? planned[k].time + m_shiftSeconds : planned[k].time;
    };
    for (std::size_t k = 0; k < planned.size(); ++k) {
        const SetpointProgram::Point &point = program.points[static_cast<std::size_t>(planned[k].point)];
        times.push_back(plannedTime(k));
        temperatures.push_back(point.temperature);
        if (k + 1 >= planned.size())
            continue;
        const int nextPoint = planned[k + 1].point;
        if (!point.ramp) {
            times.push_back(plannedTime(k + 1));
            temperatures.push_back(point.temperature);
        } else if (nextPoint != planned[k].point + 1) {
            // The ramp ends at the point after it, then the cycle starts again.
            times.push_back(plannedTime(k + 1));
            temperatures.push_back(
                program.points[static_cast<std::size_t>(planned[k].point + 1)].temperature);
        }
    }
    setpoint_line->setData(times, temperatures);
}

void TemperaturePlotView::_updateMarkerPositions() {
    if (!m_setpointMode)
        return;  // boxes are hidden outside setpoint mode and placed when it starts
    for (SetpointMarker *marker : m_markers)
        marker->updateWidgetPositions();
}

void TemperaturePlotView::_deleteSetpoint(SetpointMarker *marker) {
    m_document->removePoint(marker->id());
}

void TemperaturePlotView::commitPendingEdits() {
    // A committed edit may reorder and replace the markers.
    std::vector<QPointer<SetpointMarker>> markers(m_markers.begin(), m_markers.end());
    for (const QPointer<SetpointMarker> &marker : markers) {
        if (marker)
            marker->commitPendingEdits();
    }
}

std::vector<TemperaturePlotView::Setpoint> TemperaturePlotView::getSetpoints() const {
    return m_document->setpoints();
}

void TemperaturePlotView::loadSetpoints(const std::vector<Setpoint> &setpoints) {
    loadProgram(SetpointProgram::fromSetpoints(setpoints));
}

SetpointProgram TemperaturePlotView::getProgram() const {
    return m_document->program();
}

void TemperaturePlotView::setPlannedShift(int point, double seconds, int cycle) {
    // The planned point being played: the first with this point and pass.
    std::size_t after = 0;
    if (point >= 0) {
        const auto it = std::find_if(m_planned.begin(), m_planned.end(), [point, cycle](const auto &p) {
            return p.point == point && (cycle == 0 || p.cycle == cycle);
        });
        after = it == m_planned.end() ? m_planned.size() : static_cast<std::size_t>(it - m_planned.begin());
    }
    if (after == m_shiftAfter && seconds == m_shiftSeconds)
        return;
    m_shiftAfter = after;
    m_shiftSeconds = seconds;
    _drawSetpointLine();
}

void TemperaturePlotView::loadProgram(const SetpointProgram &program) {
    // Refused before anything changes: the stage must never be given a point outside its limits.
    if (const QString problem = m_document->setProgram(program); !problem.isEmpty())
        throw ValueError(problem);
}

void TemperaturePlotView::clearSetpoints() {
    m_document->clear();
    m_shiftSeconds = 0.0;
    _drawSetpointLine();
}

// ---- export ----

void TemperaturePlotView::exportPlotImage(const QString &path) {
    // Range or curve changes still waiting would otherwise be absent from the image.
    plot->viewBox()->flushPendingUpdates();
    // Only the suffix svg, in any letter case, selects vector output. Every other name gets PNG
    // data, so plot.jpg would hold a PNG.
    if (QFileInfo(path).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0) {
        QSvgGenerator generator;
        generator.setFileName(path);
        generator.setSize(plot->size());
        generator.setViewBox(QRect(QPoint(0, 0), plot->size()));
        // The screen's resolution, so that fonts given in points keep their on-screen size.
        generator.setResolution(plot->logicalDpiX());
        generator.setTitle(tr("Temperature plot"));
        QPainter painter;
        if (!painter.begin(&generator))
            throw OSError(QStringLiteral("Could not write the image %1.").arg(path));
        // Curves as vector paths rather than the cached picture of them.
        plot->viewBox()->setCurveCaching(false);
        plot->render(&painter);
        // Restored before the result of end() is checked, so that a failed write does not leave
        // caching off for the live plot.
        plot->viewBox()->setCurveCaching(true);
        if (!painter.end())
            throw OSError(QStringLiteral("Could not write the image %1.").arg(path));
        return;
    }
    const QPixmap image = plot->grab();
    if (!image.save(path, "PNG"))
        throw OSError(QStringLiteral("Could not write the image %1.").arg(path));
}
