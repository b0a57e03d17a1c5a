#pragma once

#include <QFont>
#include <QGraphicsWidget>
#include <QPen>
#include <QPointer>
#include <vector>

#include "PlotKit/GridPainter.h"

namespace PlotKit {

class ViewBox;

// One side of a plot: axis line, ticks at 1, 2, 5 x 10^n steps, tick labels with just the decimals the
// step needs, an optional label with unit, and the grid lines it lends to its view box.
class AxisItem : public QGraphicsWidget, public GridPainter {
    Q_OBJECT
  public:
    enum Side { Left, Right, Top, Bottom };

    struct Tick {
        double value;
        QString text;
    };

    static constexpr double TICK_LENGTH = 5.0;

    explicit AxisItem(Side side, QGraphicsItem *parent = nullptr);
    ~AxisItem() override;

    Side side() const { return m_side; }
    bool isVertical() const { return m_side == Left || m_side == Right; }

    void linkToView(ViewBox *view);
    ViewBox *linkedView() const { return m_view; }

    void setLabel(const QString &text, const QString &unit = QString());
    QString labelText() const { return m_labelText; }
    QString labelUnit() const { return m_labelUnit; }
    // Text shown beside the axis: "text (unit)", or either alone.
    QString labelString() const;
    void setLabelFont(const QFont &font);
    QFont labelFont() const { return m_labelFont; }

    void setPen(const QPen &pen);
    QPen pen() const { return m_pen; }
    void setTextPen(const QPen &pen);
    QPen textPen() const { return m_textPen; }
    void setTickFont(const QFont &font);
    QFont tickFont() const { return m_tickFont; }
    void setTickTextOffset(int pixels);
    int tickTextOffset() const { return m_tickTextOffset; }
    void setShowValues(bool show);
    bool showValues() const { return m_showValues; }

    // Grid opacity 0 to 1; 0 switches the grid off.
    void setGrid(double alpha);
    double grid() const { return m_gridAlpha; }

    const std::vector<Tick> &ticks() const { return m_ticks; }
    // Pixels the ticks are apart on screen.
    double tickSpacingPixels() const { return m_tickSpacingPx; }

    void paintGrid(QPainter *painter, const ViewTransform &view) const override;
    // End labels of a horizontal axis stand out beyond its ends by up to half their width.
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Lets the axis shrink again (it otherwise only grows, so the layout does not jump).
    void resetExtent();

  protected:
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;

  private:
    void _updateTicks();
    void _updateExtent(double labelExtent);
    double _toLocal(double value) const;

    Side m_side;
    QPointer<ViewBox> m_view;
    QString m_labelText;
    QString m_labelUnit;
    QFont m_labelFont;
    QPen m_pen;
    QPen m_textPen;
    QFont m_tickFont;
    int m_tickTextOffset = 5;
    bool m_showValues = true;
    double m_gridAlpha = 0.0;
    std::vector<Tick> m_ticks;
    double m_tickSpacingPx = 0.0;
    double m_extent = 0.0;
    double m_overhang = 0.0;
};

}  // namespace PlotKit
