#pragma once

#include "models/SetpointProgram.h"
#include "models/SetpointProgramDocument.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <utility>

class QGraphicsProxyWidget;
class QGraphicsScene;
class QPushButton;
class NoScrollSpinBox;

namespace PlotKit {
class PlotWidget;
class TargetItem;
class ViewBox;
}  // namespace PlotKit

// One point of a setpoint program drawn on a plot: a dot in the data area, and beside it two
// boxes for its time and temperature and a delete button. It shows the point of the program's
// document with its id and reports the user's drags and typing; the document decides. The boxes and the
// button live in the plot's scene (they keep their pixel size and may overlap an axis) and are only built
// once they are first shown, so a long program loads at once.
class SetpointMarker : public QObject {
    Q_OBJECT
  public:
    // Wide enough for a time of a year ("31536000.0 s").
    static constexpr int SPINBOX_WIDTH = 115;
    static constexpr int SPINBOX_HEIGHT = 26;
    static constexpr int ICON_BTN_SIZE = 26;
    static constexpr int ICON_GAP = 4;
    static constexpr int X_OFFSET = 8;
    static constexpr int Y_OFFSET = 4;
    static constexpr int DOT_SIZE = 12;
    // A program's limits (a year, -20 to 110 °C), defined once by the program.
    static constexpr double X_MIN = 0.0;
    static constexpr double X_MAX = SetpointProgram::MAX_DURATION;
    static constexpr double Y_MIN = SetpointProgram::MIN_TEMPERATURE;
    static constexpr double Y_MAX = SetpointProgram::MAX_TEMPERATURE;

    SetpointMarker(PlotKit::PlotWidget *plot, double x, double y, const QString &color,
                   QObject *parent = nullptr);
    ~SetpointMarker() override;

    std::pair<double, double> getValues() const { return {m_x, m_y}; }
    // Shows the point at (x, y) without reporting it.
    void setValues(double x, double y);
    SetpointProgramDocument::Id id() const { return m_id; }
    void setId(SetpointProgramDocument::Id id) { m_id = id; }
    // While change_signal is sent: the change is a step of a drag after its first.
    bool continuesDrag() const { return m_dragSteps > 1; }
    void setWidgetsVisible(bool visible);
    void setMovable(bool movable);
    bool containsScenePos(QPointF scenePos) const;
    void setColor(const QString &color);
    QString color() const { return m_color; }
    void updateWidgetPositions();
    // Takes in text typed into the boxes but not yet entered (Enter or focus-out would).
    void commitPendingEdits();
    // Takes the dot out of the plot and the boxes and button out of the scene.
    void remove();

    static std::pair<double, double> _clamp(double x, double y);

    // For tests and the view: the parts, null until built.
    PlotKit::TargetItem *dot() const { return m_dot; }
    NoScrollSpinBox *timeBox() const { return m_xSpin; }
    NoScrollSpinBox *temperatureBox() const { return m_ySpin; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    bool widgetsBuilt() const { return m_xSpin != nullptr; }
    bool widgetsShown() const;

  signals:
    void change_signal();
    void delete_signal(SetpointMarker *marker);

  private slots:
    void _onValueChanged();
    void _onDragMoved();
    void _onDragFinished();
    void _deleteSelf();

  private:
    NoScrollSpinBox *_makeSpinBox(double min_val, double max_val, const QString &suffix, double value);
    void _buildWidgets();
    void _paintDeleteGlyph();
    void _setBoxValues();

    PlotKit::PlotWidget *m_plot;
    PlotKit::ViewBox *m_vb;
    QGraphicsScene *m_scene;
    SetpointProgramDocument::Id m_id = 0;
    double m_x = 0.0;
    double m_y = 0.0;
    QString m_color;
    bool m_updating = false;
    bool m_widgetsVisible = false;
    bool m_removed = false;
    int m_dragSteps = 0;
    PlotKit::TargetItem *m_dot = nullptr;
    NoScrollSpinBox *m_xSpin = nullptr;
    QGraphicsProxyWidget *m_xProxy = nullptr;
    NoScrollSpinBox *m_ySpin = nullptr;
    QGraphicsProxyWidget *m_yProxy = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QGraphicsProxyWidget *m_deleteProxy = nullptr;
};
