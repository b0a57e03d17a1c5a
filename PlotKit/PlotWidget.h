/*
 * Declares a graphics view that owns a scene and one plot item, and offers the plot's common
 * operations directly so that callers need not fetch the item first. Anything beyond those is
 * reached through plotItem, viewBox or axis.
 */
#pragma once

#include <QGraphicsView>
#include <optional>

#include "PlotKit/AxisItem.h"

namespace PlotKit {

class GraphicsScene;
class PlotItem;
class ViewBox;

// A Qt widget showing one PlotItem that fills it, less a small margin.
class PlotWidget : public QGraphicsView {
    Q_OBJECT
  public:
    // In pixels, taken off on both sides, so the plot is 20 pixels narrower and lower than the
    // viewport.
    static constexpr int MARGIN = 10;

    explicit PlotWidget(QWidget *parent = nullptr, bool enableMenu = true);
    ~PlotWidget() override;

    PlotItem *plotItem() const { return m_plotItem; }
    ViewBox *viewBox() const;
    GraphicsScene *graphicsScene() const { return m_scene; }
    AxisItem *axis(AxisItem::Side side) const;

    void addItem(QGraphicsItem *item, bool ignoreBounds = false);
    void removeItem(QGraphicsItem *item);
    void showGrid(bool x, bool y, double alpha = 0.3);
    void setLabel(AxisItem::Side side, const QString &text, const QString &unit = QString());
    void setMenuEnabled(bool enableMenu, std::optional<bool> enableViewBoxMenu = std::nullopt);

    void setBackground(const QColor &colour);
    QColor background() const { return m_background; }

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    GraphicsScene *m_scene = nullptr;
    PlotItem *m_plotItem = nullptr;
    // Kept beside the view's background brush so that background can return the plain colour.
    QColor m_background;
};

}  // namespace PlotKit
