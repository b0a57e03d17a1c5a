/*
 * Connects an item to its host; while none is set, the lookups give nullptr and bounds reports do
 * nothing.
 */
#include "PlotKit/ViewItem.h"

#include "PlotKit/ViewHost.h"

namespace PlotKit {

ViewItem::ViewItem(QGraphicsItem *parent) : QGraphicsObject(parent) {}

ViewItem::~ViewItem() {
    // Derived parts are already destroyed here, so forgetItem cannot reach their overrides.
    if (m_host)
        m_host->forgetItem(this);
}

ViewBox *ViewItem::viewBox() const {
    return m_host ? m_host->box() : nullptr;
}

const ViewTransform *ViewItem::view() const {
    return m_host ? &m_host->viewTransform() : nullptr;
}

void ViewItem::viewChanged() {
    prepareGeometryChange();
    update();
}

void ViewItem::notifyBoundsChanged() {
    if (m_host)
        m_host->itemBoundsChanged(this);
}

}  // namespace PlotKit
