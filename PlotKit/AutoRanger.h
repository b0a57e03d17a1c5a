#pragma once

#include <functional>
#include <optional>

#include "PlotKit/DataRange.h"

namespace PlotKit {

// Automatic ranging of a view box: which axes follow the data, whether the data bounds may have
// changed since the range was last fitted, and the fitting rule. The union of the items' bounds is
// cached until the next change is reported, so repeated fits over a large recording cost nothing.
class AutoRanger {
  public:
    static constexpr double DEFAULT_PADDING = 0.02;
    // How far beyond the padded data an automatic range may reach before it is tightened again, as a
    // fraction of the data span; it lets the range stand still while a recording grows.
    static constexpr double HEADROOM = 0.05;

    bool xEnabled() const { return m_x; }
    bool yEnabled() const { return m_y; }
    bool anyEnabled() const { return m_x || m_y; }
    void setXEnabled(bool on) { m_x = on; }
    void setYEnabled(bool on) { m_y = on; }

    void markDirty() {
        m_dirty = true;
        m_bounds.reset();
    }
    bool isDirty() const { return m_dirty; }

    // The items' bounds, computed through compute only when a change was reported since the last call.
    const DataRange &bounds(const std::function<DataRange()> &compute);

    // The range automatic ranging wants, starting from current; clears the dirty flag.
    ViewRange fit(const ViewRange &current, const DataRange &bounds);

  private:
    bool m_x = true;
    bool m_y = true;
    bool m_dirty = true;
    std::optional<DataRange> m_bounds;
};

}  // namespace PlotKit
