// Reading the drawable's colour and depth buffers back in the program's own OpenGL context,
// leaving every state as the program set it and no OpenGL error behind. Only calls that are
// valid for the context's version, profile and extensions are made.
#pragma once

#include "raw_frame.h"

namespace vx::capture {

// What the current context offers, found once per context.
struct ContextFacts {
    const void *context = nullptr; // the GLX context described
    int major = 1, minor = 0;
    bool compatibility = true; // fixed-function state (pixel transfer, matrices) exists
    bool packImages = false;   // GL_PACK_IMAGE_HEIGHT and GL_PACK_SKIP_IMAGES (1.2)
    bool packBuffer = false;   // GL_PIXEL_PACK_BUFFER (2.1, ARB/EXT_pixel_buffer_object)
    enum class Framebuffers {
        WindowOnly, // only the window's framebuffer
        Separate,   // GL_READ_FRAMEBUFFER (3.0, ARB_framebuffer_object, EXT_framebuffer_blit)
        Combined,   // EXT_framebuffer_object alone: one binding for drawing and reading
    } framebuffers = Framebuffers::WindowOnly;
    bool packInvertMesa = false; // GL_MESA_pack_invert
};

// Probes the calling thread's current context (which must exist).
ContextFacts probeContext(const void *context);

// Reads the window's framebuffer (the back buffer of a double-buffered one, else the front)
// of width x height pixels into `frame`, colour and, when there is a depth buffer, depth.
// Sets frame.width, height, hasDepth. False when the size is not positive or memory is short.
bool readFramebuffer(const ContextFacts &facts, int width, int height, RawFrame &frame);

// The near and far planes of the fixed-function projection matrix, when the context has one
// (a compatibility context) and it is a perspective projection.
bool projectionPlanes(const ContextFacts &facts, double &nearPlane, double &farPlane);

} // namespace vx::capture
