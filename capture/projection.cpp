#include "projection.h"

#include <cmath>

namespace vx::capture {

bool nearFarOfProjection(const double m[16], double &nearPlane, double &farPlane) {
    // The fourth row must be (0, 0, -k, 0) with k > 0: w is the distance in front of the eye.
    // The third row must not depend on x and y: (0, 0, C k, D k).
    const double k = -m[11];
    if (!(k > 0.0) || !std::isfinite(k)) return false;
    const double tiny = 1e-9 * k;
    if (std::fabs(m[3]) > tiny || std::fabs(m[7]) > tiny || std::fabs(m[15]) > tiny ||
        std::fabs(m[2]) > tiny || std::fabs(m[6]) > tiny)
        return false;
    // C = -(f + n) / (f - n), D = -2 f n / (f - n), so n = D / (C - 1) and f = D / (C + 1).
    const double c = m[10] / k, d = m[14] / k;
    const double n = d / (c - 1.0), f = d / (c + 1.0);
    if (!std::isfinite(n) || !std::isfinite(f) || !(n > 0.0) || !(f > n)) return false;
    nearPlane = n;
    farPlane = f;
    return true;
}

} // namespace vx::capture
