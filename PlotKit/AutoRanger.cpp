#include "PlotKit/AutoRanger.h"

#include "PlotKit/ViewTransform.h"

namespace PlotKit {

namespace {

// Keeps the current side if it lies between the padded data and the padded data plus headroom;
// otherwise moves it: past the data by the headroom when the data outgrew it, to the padded data when
// the view had become too loose. The range thus stands still while data grows within the headroom.
double autoSide(double current, double need, double loose, bool low) {
    if (low) {
        if (current <= need && current >= loose)
            return current;
        return current > need ? loose : need;
    }
    if (current >= need && current <= loose)
        return current;
    return current < need ? loose : need;
}

void fitSpan(double lo, double hi, double &curLo, double &curHi) {
    double needLo = lo, needHi = hi;
    ViewTransform::pad(needLo, needHi, AutoRanger::DEFAULT_PADDING);
    const double span = needHi - needLo;
    curLo = autoSide(curLo, needLo, needLo - span * AutoRanger::HEADROOM, true);
    curHi = autoSide(curHi, needHi, needHi + span * AutoRanger::HEADROOM, false);
}

}  // namespace

const DataRange &AutoRanger::bounds(const std::function<DataRange()> &compute) {
    if (!m_bounds)
        m_bounds = compute();
    return *m_bounds;
}

ViewRange AutoRanger::fit(const ViewRange &current, const DataRange &b) {
    m_dirty = false;
    ViewRange r = current;
    if (m_x && b.hasX())
        fitSpan(b.xMin, b.xMax, r.xMin, r.xMax);
    if (m_y && b.hasY())
        fitSpan(b.yMin, b.yMax, r.yMin, r.yMax);
    return r;
}

}  // namespace PlotKit
