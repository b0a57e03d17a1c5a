#include "PlotKit/ViewItem.h"

#include "PlotKit/ViewBox.h"

namespace PlotKit {

ViewItem::ViewItem(QGraphicsItem *parent) : QGraphicsObject(parent) {}

ViewItem::~ViewItem() {
    if (m_viewBox)
        m_viewBox->_forgetItem(this);
}

void ViewItem::viewChanged() {
    prepareGeometryChange();
    update();
}

void ViewItem::notifyBoundsChanged() {
    if (m_viewBox)
        m_viewBox->itemBoundsChanged(this);
}

}  // namespace PlotKit
