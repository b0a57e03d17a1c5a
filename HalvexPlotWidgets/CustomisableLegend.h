#pragma once

#include "HalvexPlotWidgets/PlotColours.h"
#include "PlotKit/LegendItem.h"

// A legend whose labels use a chosen font family and whose text colour can change afterwards.
class CustomisableLegend : public PlotKit::LegendItem {
    Q_OBJECT
  public:
    explicit CustomisableLegend(const QString &font_family, const QVariantMap &options = QVariantMap(),
                                QGraphicsItem *parent = nullptr);

    void addItem(QGraphicsItem *item, const QString &name) override;
    void setTextColour(const QColor &colour);
    void setTextColour(const QString &colour);
    void setTextColour(const RGB &colour);

    QString fontFamily() const;
};
