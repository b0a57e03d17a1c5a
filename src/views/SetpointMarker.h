#pragma once

#include "models/SetpointProgram.h"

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
// boxes for its time and temperature and a delete button. The boxes and the button live in the
// plot's scene (they keep their pixel size and may overlap an axis) and are only built once they
// are first shown, so a long program loads at once.
class SetpointMarker : public QObject {
    Q_OBJECT
  public:
    static constexpr int SPINBOX_WIDTH = 85;
    static constexpr int SPINBOX_HEIGHT = 26;
    static constexpr int ICON_BTN_SIZE = 26;
    static constexpr int ICON_GAP = 4;
    static constexpr int X_OFFSET = 8;
    static constexpr int Y_OFFSET = 4;
    static constexpr int DOT_SIZE = 12;
    static constexpr double X_MIN = 0.0;
    static constexpr double X_MAX = 86400.0;
    static constexpr double Y_MIN = -20.0;
    static constexpr double Y_MAX = 110.0;

    SetpointMarker(PlotKit::PlotWidget *plot, double x, double y, const QString &color,
                   QObject *parent = nullptr);
    ~SetpointMarker() override;

    std::pair<double, double> getValues() const { return {_x, _y}; }
    // The point with how the program goes on from it: ramp, hold and the cycle it starts.
    SetpointProgram::Point point() const;
    void setShape(const SetpointProgram::Point &shape);
    void setWidgetsVisible(bool visible);
    void setMovable(bool movable);
    bool containsScenePos(QPointF scenePos) const;
    void setColor(const QString &color);
    QString color() const { return _color; }
    void updateWidgetPositions();
    // Takes in text typed into the boxes but not yet entered (Enter or focus-out would).
    void commitPendingEdits();
    // Takes the dot out of the plot and the boxes and button out of the scene.
    void remove();

    static std::pair<double, double> _clamp(double x, double y);

    // For tests and the view: the parts, null until built.
    PlotKit::TargetItem *dot() const { return _dot; }
    NoScrollSpinBox *timeBox() const { return _x_spin; }
    NoScrollSpinBox *temperatureBox() const { return _y_spin; }
    QPushButton *deleteButton() const { return _delete_btn; }
    bool widgetsBuilt() const { return _x_spin != nullptr; }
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

    PlotKit::PlotWidget *_plot;
    PlotKit::ViewBox *_vb;
    QGraphicsScene *_scene;
    double _x = 0.0;
    double _y = 0.0;
    QString _color;
    bool _updating = false;
    bool _widgetsVisible = false;
    bool _removed = false;
    bool _ramp = false;
    bool _hold = false;
    int _cycle_end = -1;
    int _cycle_count = 1;
    PlotKit::TargetItem *_dot = nullptr;
    NoScrollSpinBox *_x_spin = nullptr;
    QGraphicsProxyWidget *_x_proxy = nullptr;
    NoScrollSpinBox *_y_spin = nullptr;
    QGraphicsProxyWidget *_y_proxy = nullptr;
    QPushButton *_delete_btn = nullptr;
    QGraphicsProxyWidget *_delete_proxy = nullptr;
};
