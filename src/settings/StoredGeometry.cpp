/*
 * Limits stored geometry: 250000 becomes 100000 as a coordinate and 16384 as a size.
 */
#include "settings/StoredGeometry.h"

#include <algorithm>

double ClampCardCoordinate(double value) {
    return std::clamp(value, -kMaxCardCoordinate, kMaxCardCoordinate);
}

double ClampCardExtent(double value, double minimum) {
    return std::clamp(value, minimum, kMaxCardExtent);
}
