#pragma once

#include <algorithm>
#include <limits>

namespace PlotKit {

// Extent of data in data coordinates; an axis with min > max is empty (an item may bound one axis only).
struct DataRange {
    double xMin = std::numeric_limits<double>::infinity();
    double xMax = -std::numeric_limits<double>::infinity();
    double yMin = std::numeric_limits<double>::infinity();
    double yMax = -std::numeric_limits<double>::infinity();

    bool hasX() const { return xMin <= xMax; }
    bool hasY() const { return yMin <= yMax; }
    bool isEmpty() const { return !hasX() && !hasY(); }

    void includeX(double x) {
        if (x == x) {  // NaN never widens a range
            xMin = std::min(xMin, x);
            xMax = std::max(xMax, x);
        }
    }
    void includeY(double y) {
        if (y == y) {
            yMin = std::min(yMin, y);
            yMax = std::max(yMax, y);
        }
    }
    void include(double x, double y) {
        includeX(x);
        includeY(y);
    }
    void unite(const DataRange &other) {
        xMin = std::min(xMin, other.xMin);
        xMax = std::max(xMax, other.xMax);
        yMin = std::min(yMin, other.yMin);
        yMax = std::max(yMax, other.yMax);
    }
    bool operator==(const DataRange &) const = default;
};

// The visible rectangle of a view box in data coordinates.
struct ViewRange {
    double xMin = 0.0;
    double xMax = 1.0;
    double yMin = 0.0;
    double yMax = 1.0;

    double width() const { return xMax - xMin; }
    double height() const { return yMax - yMin; }
    bool operator==(const ViewRange &) const = default;
};

}  // namespace PlotKit
