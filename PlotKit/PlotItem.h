#pragma once

#include <QGraphicsWidget>
#include <array>
#include <optional>

#include "PlotKit/AxisItem.h"

class QAction;
class QGraphicsGridLayout;
class QMenu;

namespace PlotKit {

class LegendItem;
class ViewBox;

// One view box framed by four axes (bottom, left, top, right), laid out by Graphics View.
class PlotItem : public QGraphicsWidget {
    Q_OBJECT
  public:
    explicit PlotItem(QGraphicsItem *parent = nullptr, bool enableMenu = true);
    ~PlotItem() override;

    ViewBox *viewBox() const { return m_viewBox; }
    AxisItem *axis(AxisItem::Side side) const { return m_axes[side]; }
    void showAxis(AxisItem::Side side, bool show = true);
    void hideAxis(AxisItem::Side side) { showAxis(side, false); }
    bool isAxisShown(AxisItem::Side side) const { return m_axisShown[side]; }
    void setLabel(AxisItem::Side side, const QString &text, const QString &unit = QString());
    void showGrid(bool x, bool y, double alpha = 0.3);

    void addItem(QGraphicsItem *item, bool ignoreBounds = false);
    void removeItem(QGraphicsItem *item);

    LegendItem *addLegend(const QPointF &offset = QPointF(30, 30));
    LegendItem *legend() const { return m_legend; }

    // enableMenu switches the plot-wide options part of the right-click menu; the view box's own part
    // follows enableViewBoxMenu, or enableMenu when that is not given.
    void setMenuEnabled(bool enableMenu, std::optional<bool> enableViewBoxMenu = std::nullopt);
    bool menuEnabled() const { return m_plotMenuEnabled; }
    QAction *plotOptionsAction() const { return m_plotOptionsAction; }

  private:
    QGraphicsGridLayout *m_layout = nullptr;
    ViewBox *m_viewBox = nullptr;
    std::array<AxisItem *, 4> m_axes{};
    std::array<bool, 4> m_axisShown{};
    LegendItem *m_legend = nullptr;
    QMenu *m_plotOptions = nullptr;
    QAction *m_plotOptionsAction = nullptr;
    QAction *m_gridAction = nullptr;
    bool m_plotMenuEnabled = true;
};

}  // namespace PlotKit
