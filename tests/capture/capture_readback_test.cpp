// The capture's entry point in a real OpenGL context of the test X server: it reads the back
// buffer as the program drew it, whatever pixel-store, pixel-transfer, pack-buffer and
// read-framebuffer state the program left, and leaves the program's picture, its states, its
// current context and its error state as they were. Also which swaps it captures.
#include <gtest/gtest.h> // before the X headers, whose macros (None) it would meet

// Lets glext.h declare the buffer and framebuffer functions called below directly; it has to come
// before the GL headers.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <unistd.h>

#include <memory>
#include <vector>

#include "capturer.h"
#include "frame_mailbox.h"

namespace vx::capture {
namespace {

// Stands in for the frame consumer. accepting() follows open and ready() follows free, and post()
// copies the frame into frames only while free is set, so a test can make the capture find its
// consumer busy or stopped.
class TestSink : public FrameSink {
  public:
    bool accepting() const override { return open; }
    bool ready() const override { return free; }
    bool post(RawFrame &frame) override {
        if (!free) return false;
        frames.push_back(frame);
        return true;
    }
    bool open = true, free = true;
    std::vector<RawFrame> frames;
};

using CreateContextAttribs = GLXContext (*)(Display *, GLXFBConfig, GLXContext, Bool, const int *);

// A mapped window of the test server with its own context, current on this thread.
class GlxWindow {
  public:
    // Compatibility has the fixed-function matrix and the pixel-transfer state. Core is a 3.3
    // core-profile context that has neither, and NoDepth asks for a configuration without a depth
    // buffer.
    enum class Kind { Compatibility, Core, NoDepth };

    // Any failed step returns early with context_ still null, so ok() is false and the tests stop
    // at their ASSERT_TRUE(w.ok()).
    GlxWindow(Display *dpy, int width, int height, Kind kind)
        : dpy_(dpy), width_(width), height_(height) {
        // GLX_DEPTH_SIZE is a minimum, so 0 also admits configurations that have a depth buffer;
        // the loop below then looks for one with none.
        const int depthBits = kind == Kind::NoDepth ? 0 : 24;
        const int attribs[] = {GLX_X_RENDERABLE,
                               True,
                               GLX_DRAWABLE_TYPE,
                               GLX_WINDOW_BIT,
                               GLX_RENDER_TYPE,
                               GLX_RGBA_BIT,
                               GLX_DOUBLEBUFFER,
                               True,
                               GLX_RED_SIZE,
                               8,
                               GLX_GREEN_SIZE,
                               8,
                               GLX_BLUE_SIZE,
                               8,
                               GLX_DEPTH_SIZE,
                               depthBits,
                               None};
        int count = 0;
        GLXFBConfig *configs = glXChooseFBConfig(dpy, DefaultScreen(dpy), attribs, &count);
        if (!configs || count == 0) return;
        GLXFBConfig config = configs[0];
        // Runs only for NoDepth: it takes the first configuration with exactly 0 depth bits, or
        // else keeps configs[0].
        for (int i = 0; kind == Kind::NoDepth && i < count; ++i) {
            int bits = -1;
            glXGetFBConfigAttrib(dpy, configs[i], GLX_DEPTH_SIZE, &bits);
            if (bits == 0) {
                config = configs[i];
                break;
            }
        }
        XFree(configs);
        XVisualInfo *vi = glXGetVisualFromFBConfig(dpy, config);
        if (!vi) return;
        XSetWindowAttributes swa{};
        swa.colormap = XCreateColormap(dpy, RootWindow(dpy, vi->screen), vi->visual, AllocNone);
        window_ =
            XCreateWindow(dpy, RootWindow(dpy, vi->screen), 0, 0, unsigned(width), unsigned(height),
                          0, vi->depth, InputOutput, vi->visual, CWColormap, &swa);
        XFree(vi);
        XMapWindow(dpy, window_);
        XSync(dpy, False);
        if (kind == Kind::Core) {
            // When the extension function is missing, context_ stays null and ok() fails.
            auto create = reinterpret_cast<CreateContextAttribs>(glXGetProcAddressARB(
                reinterpret_cast<const GLubyte *>("glXCreateContextAttribsARB")));
            const int contextAttribs[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                                          3,
                                          GLX_CONTEXT_MINOR_VERSION_ARB,
                                          3,
                                          GLX_CONTEXT_PROFILE_MASK_ARB,
                                          GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                                          None};
            if (create) context_ = create(dpy, config, nullptr, True, contextAttribs);
        } else {
            context_ = glXCreateNewContext(dpy, config, GLX_RGBA_TYPE, nullptr, True);
        }
        if (context_) glXMakeCurrent(dpy, window_, context_);
    }
    ~GlxWindow() {
        // Releases the context while it is still current on this thread, before it and its window
        // are destroyed.
        if (glXGetCurrentContext() == context_) glXMakeCurrent(dpy_, None, nullptr);
        if (context_) glXDestroyContext(dpy_, context_);
        if (window_) XDestroyWindow(dpy_, window_);
        XSync(dpy_, False);
    }
    // Also false once another window's constructor has made its own context current.
    bool ok() const { return context_ && glXGetCurrentContext() == context_; }
    Window window() const { return window_; }
    GLXContext context() const { return context_; }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    Display *dpy_;
    int width_, height_;
    Window window_ = 0;
    GLXContext context_ = nullptr;
};

// The back buffer read with every state at its initial value.
struct Picture {
    // RGBA bytes and 32-bit depths in OpenGL's bottom-up row order; with the initial pack
    // alignment of 4 and 4-byte pixels, the rows carry no padding.
    std::vector<std::uint8_t> rgba;
    std::vector<std::uint32_t> depth;
};
// Reads with whatever pack and read state is in force, so callers bring every state back to its
// initial value first (ProgramState::reset). The depth vector stays empty when depth is false.
Picture readBack(int width, int height, bool depth) {
    Picture p;
    p.rgba.resize(std::size_t(width) * height * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    if (depth) {
        p.depth.resize(std::size_t(width) * height);
        glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, p.depth.data());
    }
    return p;
}

// Scissored clears: a background and two rectangles of their own colour and depth.
void drawScene(bool depth) {
    // The background clear must cover the whole window, so any scissor left by an earlier draw is
    // switched off.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT : 0));
    glEnable(GL_SCISSOR_TEST);
    // Covers x 5 to 24 and y 5 to 14 at depth 0.25; the second rectangle covers x 30 to 44 and y
    // 20 to 39 at depth 0.75, giving three distinct colours and depths.
    glScissor(5, 5, 20, 10);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(0.25);
    glClear(GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT : 0));
    glScissor(30, 20, 15, 20);
    glClearColor(0.0f, 1.0f, 0.5f, 1.0f);
    glClearDepth(0.75);
    glClear(GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT : 0));
    glDisable(GL_SCISSOR_TEST);
    glFinish();
}

struct IntSetting {
    GLenum name;
    GLint value;
};
// Every pack state set away from its initial value (and GL_PACK_INVERT_MESA, which Mesa has).
const IntSetting kPackSettings[] = {
    {GL_PACK_ALIGNMENT, 8},    {GL_PACK_ROW_LENGTH, 100}, {GL_PACK_SKIP_PIXELS, 3},
    {GL_PACK_SKIP_ROWS, 2},    {GL_PACK_SWAP_BYTES, 1},   {GL_PACK_LSB_FIRST, 1},
    {GL_PACK_IMAGE_HEIGHT, 5}, {GL_PACK_SKIP_IMAGES, 1},  {0x8758 /* GL_PACK_INVERT_MESA */, 1},
};
// Pixel-transfer values that would alter every colour and depth read while they are in force; only
// a compatibility context has them.
const IntSetting kTransferInts[] = {{GL_MAP_COLOR, 1}, {GL_INDEX_SHIFT, 2}, {GL_INDEX_OFFSET, 3}};
struct FloatSetting {
    GLenum name;
    GLfloat value;
};
// Scales set away from their initial 1 and biases away from their initial 0; reset() tells the two
// kinds apart by name.
const FloatSetting kTransferFloats[] = {{GL_RED_SCALE, 0.5f},
                                        {GL_GREEN_BIAS, 0.25f},
                                        {GL_ALPHA_SCALE, 2.0f},
                                        {GL_DEPTH_SCALE, 0.5f},
                                        {GL_DEPTH_BIAS, 0.125f}};

// What a program may have bound and set when it swaps.
class ProgramState {
  public:
    // Creates an 8 by 8 renderbuffer attached to a framebuffer and a 64-byte pack buffer, then
    // unbinds both. Construction thus changes no binding, and set() alone applies the program's
    // state. The window's context must be current.
    explicit ProgramState(bool compatibility) : compatibility_(compatibility) {
        glGenRenderbuffers(1, &renderbuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 8, 8);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  renderbuffer_);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glGenBuffers(1, &buffer_);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer_);
        glBufferData(GL_PIXEL_PACK_BUFFER, 64, nullptr, GL_STREAM_READ);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    ~ProgramState() {
        glDeleteBuffers(1, &buffer_);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteRenderbuffers(1, &renderbuffer_);
    }

    void set() {
        // The read buffer is kept per framebuffer. This sets the window's to GL_FRONT before the
        // framebuffer object is bound, and the object's read buffer becomes GL_COLOR_ATTACHMENT0;
        // expectUnchanged checks both.
        glReadBuffer(GL_FRONT); // the window's read buffer
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        // While a pack buffer is bound, glReadPixels writes into that buffer instead of client
        // memory, so the capture must read past this binding.
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer_);
        for (const IntSetting &s : kPackSettings)
            glPixelStorei(s.name, s.value);
        // A core profile has no glPixelTransfer. Calling it there would raise an error, and the
        // test asserts that none is pending after set().
        if (!compatibility_) return;
        for (const IntSetting &s : kTransferInts)
            glPixelTransferi(s.name, s.value);
        for (const FloatSetting &s : kTransferFloats)
            glPixelTransferf(s.name, s.value);
    }

    // Checks every value set() put in place. To reach the window's read buffer it binds
    // framebuffer 0 for a moment and then rebinds the object, so the check leaves the state as it
    // found it.
    void expectUnchanged() const {
        GLint v = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &v);
        EXPECT_EQ(GLuint(v), framebuffer_);
        glGetIntegerv(GL_READ_BUFFER, &v);
        EXPECT_EQ(v, GL_COLOR_ATTACHMENT0);
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &v);
        EXPECT_EQ(GLuint(v), buffer_);
        for (const IntSetting &s : kPackSettings) {
            glGetIntegerv(s.name, &v);
            EXPECT_EQ(v, s.value) << std::hex << s.name;
        }
        if (compatibility_) {
            for (const IntSetting &s : kTransferInts) {
                glGetIntegerv(s.name, &v);
                EXPECT_EQ(v, s.value) << std::hex << s.name;
            }
            for (const FloatSetting &s : kTransferFloats) {
                GLfloat f = 0;
                glGetFloatv(s.name, &f);
                // Exact comparison works because every value set is exactly representable as a
                // float.
                EXPECT_EQ(f, s.value) << std::hex << s.name;
            }
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glGetIntegerv(GL_READ_BUFFER, &v);
        EXPECT_EQ(v, GL_FRONT);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    }

    // Brings every state back to its initial value: pack alignment 4 and the other pack states 0,
    // transfer integers 0, biases 0 and scales 1. The read buffer is set last, once framebuffer 0
    // is bound, because each framebuffer keeps its own.
    void reset() {
        for (const IntSetting &s : kPackSettings)
            glPixelStorei(s.name, s.name == GL_PACK_ALIGNMENT ? 4 : 0);
        if (compatibility_) {
            for (const IntSetting &s : kTransferInts)
                glPixelTransferi(s.name, 0);
            for (const FloatSetting &s : kTransferFloats)
                glPixelTransferf(
                    s.name, (s.name == GL_GREEN_BIAS || s.name == GL_DEPTH_BIAS) ? 0.0f : 1.0f);
        }
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
    }

  private:
    bool compatibility_;
    GLuint renderbuffer_ = 0, framebuffer_ = 0, buffer_ = 0;
};

class CaptureReadback : public ::testing::Test {
  protected:
    void SetUp() override {
        // A busy test server may refuse a connection for a moment.
        for (int attempt = 0; attempt < 50 && !dpy_; ++attempt) {
            dpy_ = XOpenDisplay(nullptr);
            if (!dpy_) usleep(20000);
        }
        ASSERT_NE(dpy_, nullptr) << "the capture tests need an X display (make test runs one)";
    }
    void TearDown() override {
        if (dpy_) XCloseDisplay(dpy_);
    }

    // Draws, reads back, leaves the program's states set, calls the entry point, checks that
    // nothing changed for the program and that the capture got the picture as it was.
    void checkUnchanged(GlxWindow::Kind kind) {
        GlxWindow w(dpy_, 61, 47, kind); // odd sizes: rows that are not 4-byte multiples
        ASSERT_TRUE(w.ok());
        const bool depth = kind != GlxWindow::Kind::NoDepth;
        const bool compatibility = kind != GlxWindow::Kind::Core;
        // Only a compatibility context has the projection matrix from which the capture takes its
        // planes; glFrustum puts near at 2 and far at 50, and the frame is checked for these
        // below.
        if (compatibility) {
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glFrustum(-1, 1, -0.75, 0.75, 2.0, 50.0);
            glMatrixMode(GL_MODELVIEW);
        }
        drawScene(depth);
        const Picture before = readBack(w.width(), w.height(), depth);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        // Built and set only after the reference read, so only the capture meets the program's
        // bindings and its pack and transfer states.
        ProgramState state(compatibility);
        state.set();
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        Options options;
        StatusRecord status;
        TestSink sink;
        Capturer capturer(options, status, sink);
        // Runs the capture as a program's swap would; the sink is free, so the frame is posted
        // during this call.
        capturer.beforeSwap(dpy_, w.window());

        // The capture's own GL calls may leave no error behind.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(glXGetCurrentContext(), w.context());
        EXPECT_EQ(glXGetCurrentDrawable(), w.window());
        state.expectUnchanged();
        // Restores the initial values so the second read can be compared byte for byte with the
        // first; an equal picture shows the capture wrote nothing into the back buffer.
        state.reset();
        const Picture after = readBack(w.width(), w.height(), depth);
        EXPECT_TRUE(after.rgba == before.rgba);
        EXPECT_TRUE(after.depth == before.depth);

        ASSERT_EQ(sink.frames.size(), 1u);
        const RawFrame &f = sink.frames[0];
        EXPECT_EQ(f.width, w.width());
        EXPECT_EQ(f.height, w.height());
        EXPECT_EQ(f.hasDepth, depth);
        // The frame must equal the reference read even though the program's pack state, pack
        // buffer and read framebuffer were in force when the capture read.
        EXPECT_TRUE(f.rgba == before.rgba);
        if (depth) {
            EXPECT_TRUE(f.depth == before.depth);
        }
        if (kind == GlxWindow::Kind::Compatibility) {
            // The context keeps the matrix in single precision.
            EXPECT_NEAR(f.nearPlane, 2.0, 2.0 * 1e-6);
            EXPECT_NEAR(f.farPlane, 50.0, 50.0 * 1e-6);
        } else {
            // For the core profile, and for the window without depth, the frame carries 0 for both
            // planes.
            EXPECT_EQ(f.nearPlane, 0.0);
            EXPECT_EQ(f.farPlane, 0.0);
        }
        EXPECT_EQ(status.has(kEventNoDepth), !depth);
    }

    Display *dpy_ = nullptr;
};

TEST_F(CaptureReadback, CompatibilityContextPictureStatesAndErrorsUnchanged) {
    checkUnchanged(GlxWindow::Kind::Compatibility);
}

TEST_F(CaptureReadback, CoreProfileContextPictureStatesAndErrorsUnchanged) {
    checkUnchanged(GlxWindow::Kind::Core);
}

TEST_F(CaptureReadback, WindowWithoutDepthBufferGivesColourOnly) {
    checkUnchanged(GlxWindow::Kind::NoDepth);
}

// glGetError returns one pending error and clears it. The first call must still find the program's
// GL_INVALID_ENUM and the second must find nothing, so the capture neither consumed the program's
// error nor left one of its own.
TEST_F(CaptureReadback, APendingErrorOfTheProgramIsLeftForIt) {
    GlxWindow w(dpy_, 32, 32, GlxWindow::Kind::Compatibility);
    ASSERT_TRUE(w.ok());
    drawScene(true);
    glEnable(0xFFFF); // the program's own mistake: GL_INVALID_ENUM
    Options options;
    StatusRecord status;
    TestSink sink;
    Capturer(options, status, sink).beforeSwap(dpy_, w.window());
    EXPECT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// With every = 3 and frames = 2, swaps 1, 4, 7 and 10 are due; the comment inside traces what
// happens to each.
TEST_F(CaptureReadback, OnlyTheCurrentFirstDrawableIsCapturedEveryNthUpToTheLimit) {
    GlxWindow first(dpy_, 16, 16, GlxWindow::Kind::Compatibility);
    ASSERT_TRUE(first.ok());
    Options options;
    options.every = 3;
    options.frames = 2;
    StatusRecord status;
    TestSink sink;
    Capturer capturer(options, status, sink);

    // A swap of a drawable that is not current on this thread only counts as a swap.
    capturer.beforeSwap(dpy_, first.window() + 1000);
    EXPECT_EQ(status.glxSwaps.load(), 1u);
    EXPECT_EQ(status.seen.load(), 0u);

    // Swaps 1 and 4 are due; 4 finds the capture busy and is dropped without a read-back;
    // 7 is taken and reaches the limit of 2 frames; 10 is not captured any more.
    for (int swap = 1; swap <= 10; ++swap) {
        // Swap 4 finds the sink not ready, and the capturer counts it as dropped.
        sink.free = swap != 4;
        capturer.beforeSwap(dpy_, first.window());
    }
    EXPECT_EQ(status.seen.load(), 10u);
    EXPECT_EQ(status.dropped.load(), 1u);
    EXPECT_EQ(sink.frames.size(), 2u);
    EXPECT_TRUE(capturer.frameLimitReached());

    // Another drawable is never captured, even when current.
    GlxWindow second(dpy_, 16, 16, GlxWindow::Kind::Compatibility);
    ASSERT_TRUE(second.ok());
    // A fresh capturer with default options shares status and sink, so the frame count continues
    // from 2.
    Capturer fresh(Options{}, status, sink);
    // The second window's constructor made its own context current, so the first is made current
    // again for its swap.
    glXMakeCurrent(dpy_, first.window(), first.context());
    fresh.beforeSwap(dpy_, first.window());
    glXMakeCurrent(dpy_, second.window(), second.context());
    // With the second window current, its swap adds no frame; it notes kEventOtherDrawables.
    fresh.beforeSwap(dpy_, second.window());
    EXPECT_EQ(sink.frames.size(), 3u);
    EXPECT_TRUE(status.has(kEventOtherDrawables));

    // Once the capture has stopped, swaps are not even counted as seen.
    sink.open = false;
    // A closed sink (accepting() false) makes beforeSwap return before the swap is counted as
    // seen.
    const auto seen = status.seen.load();
    glXMakeCurrent(dpy_, first.window(), first.context());
    fresh.beforeSwap(dpy_, first.window());
    EXPECT_EQ(status.seen.load(), seen);
}

} // namespace
} // namespace vx::capture
