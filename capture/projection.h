// The near and far clip planes of a perspective projection matrix, as the fixed-function
// pipeline holds it (column-major, OpenGL's convention: the eye looks down -z).
#pragma once

namespace vx::capture {

// True when m is a perspective projection (glFrustum or gluPerspective, possibly off-axis or
// scaled) with finite planes 0 < near < far, which are then stored.
bool nearFarOfProjection(const double m[16], double &nearPlane, double &farPlane);

} // namespace vx::capture
