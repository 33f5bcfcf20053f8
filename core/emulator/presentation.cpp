// vxEmuPresentFrame, vxEmuUpdateDisplay and vxEmuResize, and the camera keys they poll.
#include "emulator/presentation.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "emulator/emulated_volume.h"
#include "emulator/emulator.h"
#include "emulator/gl_table.h"
#include "emulator/window.h"
#include "vx.h"

namespace vx::emu {

namespace {

// The table's entries keep the library's calling convention (__stdcall on 32-bit Windows).
using ClearFn = void(APIENTRY *)(GLbitfield);
using MatrixModeFn = void(APIENTRY *)(GLenum);
using LoadIdentityFn = void(APIENTRY *)();
using TranslatefFn = void(APIENTRY *)(GLfloat, GLfloat, GLfloat);
using RotatefFn = void(APIENTRY *)(GLfloat, GLfloat, GLfloat, GLfloat);
using ViewportFn = void(APIENTRY *)(GLint, GLint, GLsizei, GLsizei);
using OrthoFn = void(APIENTRY *)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);

// Shared state: key polling changes the eye distance and angles, redraw reads them, and
// vxEmuResize stores the client size and reads perspective.
Camera g_camera;
// Set after each buffer swap and cleared by forgetPicture; readPicture refuses until a swap has
// happened since then.
bool g_pictureDrawn = false;

// The emulator's context made current for the scope, when it has one.
class EmulatorContext {
  public:
    // Leaves platform_ null, so the scope does nothing, when there is no platform, no context or
    // no loaded GL table; if making the context current fails, the previous one is put back at
    // once.
    EmulatorContext() {
        Platform *p = activePlatform();
        if (!p || !p->hasContext() || !glTableLoaded()) return;
        p->saveCurrent(saved_);
        if (p->makeCurrent())
            platform_ = p;
        else
            p->restoreCurrent(saved_);
    }
    // Restores the previously current context only when this scope made its own current.
    ~EmulatorContext() {
        if (platform_) platform_->restoreCurrent(saved_);
    }
    Platform *platform() const { return platform_; }

  private:
    SavedContext saved_;
    Platform *platform_ = nullptr;
};

// Keys of a pair are asked in order; the second only when the first did not count.
void pollCameraKeys(Platform &p, bool withShift) {
    Camera &c = g_camera;
    // Key states are gathered once, before any keyPressed query of this poll.
    p.collectKeys();
    // Each pair moves its value by one unit per poll; with Down and Up both held, only Down counts
    // and eyeZ grows by 1.
    if (p.keyPressed(CameraKey::Down))
        c.eyeZ += 1;
    else if (p.keyPressed(CameraKey::Up))
        c.eyeZ -= 1;
    if (p.keyPressed(CameraKey::Insert))
        c.angleX += 1;
    else if (p.keyPressed(CameraKey::Delete))
        c.angleX -= 1;
    if (p.keyPressed(CameraKey::Home))
        c.angleY += 1;
    else if (p.keyPressed(CameraKey::End))
        c.angleY -= 1;
    if (p.keyPressed(CameraKey::PageUp))
        c.angleZ += 1;
    else if (p.keyPressed(CameraKey::PageDown))
        c.angleZ -= 1;
    if (p.keyPressed(CameraKey::F))
        vxEmuMenuCommand(kMenuLookFromFront, 0);
    else if (p.keyPressed(CameraKey::R))
        vxEmuMenuCommand(kMenuLookFromRight, 0);
    // Checked after the rotation pairs, so Space wins over Insert, Home or PageUp held in the same
    // poll; eyeZ is kept.
    if (p.keyPressed(CameraKey::Space)) c.angleX = c.angleY = c.angleZ = 0;
    // Buffer dumps are polled only from the frame path, vxEmuPresentFrame, not from display
    // updates.
    if (withShift) {
        if (p.keyPressed(CameraKey::LeftShift))
            vxEmuMenuCommand(kMenuDumpFront, 0);
        else if (p.keyPressed(CameraKey::RightShift))
            vxEmuMenuCommand(kMenuDumpBack, 0);
    }
}

} // namespace

Camera &camera() {
    return g_camera;
}

namespace {

void redrawInContext(const std::uint32_t *words, KeyPolling polling) {
    EmulatorContext scope;
    Platform *p = scope.platform();
    EmulatedVolume &dev = volume();
    if (!p) {
        // Nothing to draw with: the frame still reaches the device.
        if (words) dev.write(words);
        return;
    }
    // Keys are polled before drawing, so this frame already shows their effect.
    if (polling != KeyPolling::NoKeys && g_camera.keyboardShortcuts)
        pollCameraKeys(*p, polling == KeyPolling::WithShift);
    VX_GL_ENTRY(ClearFn, glClear)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    VX_GL_ENTRY(MatrixModeFn, glMatrixMode)(GL_MODELVIEW);
    VX_GL_ENTRY(LoadIdentityFn, glLoadIdentity)();
    const Camera &c = g_camera;
    // The eye looks at (0, 0.25, 0) with y up.
    gluLookAt(c.eyeX, c.eyeY, c.eyeZ, 0, 0.25, 0, 0, 1, 0);
    // Turn about the volume's centre (0, 0, -1).
    TranslatefFn translate = VX_GL_ENTRY(TranslatefFn, glTranslatef);
    RotatefFn rotate = VX_GL_ENTRY(RotatefFn, glRotatef);
    translate(0, 0, -1);
    rotate(c.angleX, 1, 0, 0);
    rotate(c.angleY, 0, 1, 0);
    rotate(c.angleZ, 0, 0, 1);
    // Applied to vertices in reverse order: a point is shifted by +1 in z, turned about z, y then
    // x, and shifted back, so (0, 0, -1) stays fixed.
    translate(0, 0, 1);
    // The new frame is stored before drawing, so the planes drawn are this frame's.
    if (words) dev.write(words);
    dev.drawPlanes();
    if (dev.boundingBox()) dev.drawBoundingBox();
    p->swapBuffers();
    g_pictureDrawn = true;
}

} // namespace

void redraw(const std::uint32_t *words, KeyPolling polling) {
    // Nothing may leave the library: without memory for the picture this redraw is lost.
    try {
        redrawInContext(words, polling);
    } catch (...) {
    }
}

bool pictureDrawn() {
    return g_pictureDrawn;
}
void forgetPicture() {
    g_pictureDrawn = false;
}

bool readPicture(std::vector<std::uint8_t> &rgb, int &width, int &height) {
    EmulatorContext scope;
    // Without a current context, or with no swap since forgetPicture, there is nothing to read;
    // width and height are not touched here.
    if (!scope.platform() || !g_pictureDrawn) return false;
    return scope.platform()->readPicture(rgb, width, height);
}

} // namespace vx::emu

int vxEmuPresentFrame(const unsigned int *words) {
    // Runs before redraw, whose context scope draws nothing unless the GL table is loaded.
    vxEmuLoadGL();
    vx::emu::redraw(words, vx::emu::KeyPolling::WithShift);
    // Always 0: a redraw that failed or had no context is not reported to the caller.
    return 0;
}

unsigned int vxEmuUpdateDisplay() {
    vx::emu::redraw(nullptr, vx::emu::KeyPolling::WithoutShift);
    return 0;
}

void vxEmuResize(int width, int height) {
    using namespace vx::emu;
    EmulatorContext scope;
    // A zero height would divide by zero in the aspect ratio below; 1 is used and also stored.
    if (height == 0) height = 1;
    Camera &c = g_camera;
    c.clientWidth = width;
    c.clientHeight = height;
    // The size is recorded even without a context, so camera() always holds the latest client
    // area.
    if (!scope.platform()) return;
    VX_GL_ENTRY(ViewportFn, glViewport)(0, 0, width, height);
    VX_GL_ENTRY(MatrixModeFn, glMatrixMode)(GL_PROJECTION);
    VX_GL_ENTRY(LoadIdentityFn, glLoadIdentity)();
    // A 30-degree vertical field of view, near 1, far 100; an 800 x 600 client gives aspect 1.333.
    if (c.perspective)
        gluPerspective(30, double(width) / double(height), 1, 100);
    else
        VX_GL_ENTRY(OrthoFn, glOrtho)(0, width, 0, height, 1, 100);
    // Leaves model-view selected with identity, the mode redraw expects before its own reset.
    VX_GL_ENTRY(MatrixModeFn, glMatrixMode)(GL_MODELVIEW);
    VX_GL_ENTRY(LoadIdentityFn, glLoadIdentity)();
}
