// The thread-local guard against capturing inside the capture: set on the capture thread for
// its whole life (the emulator swaps its own window there) and on a program thread while it
// is inside a capture (the program's OpenGL library may call back into a wrapper).
#pragma once

namespace vx::capture {

bool &captureGuard();

} // namespace vx::capture
