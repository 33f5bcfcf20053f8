// The capture's cost on the program's thread at a swap of an 800 x 600 drawable, beside a plain
// glReadPixels of the same buffers, measured in the same iterations so that their ratio holds
// on a busy machine; what a dropped frame costs; and the capture thread's layout of the frame
// into the plane (off the program's thread). Needs an X display with GLX (`make bench` runs
// this program in a private X server).
//
// Counters of Readback (milliseconds a swap; each iteration draws three frames and reads one
// back in each way):
//   plain16_ms   glReadPixels of colour (RGBA bytes) and depth (16-bit), as the demo reads
//   plain32_ms   the same with 32-bit depth, which is what the capture reads
//   capture_ms   the capture's entry point: checks, state saved and restored, both read-backs,
//                the projection's planes, the hand-over to the capture thread
//   capture_per_plain16, capture_per_plain32   the ratios
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>
#include <vector>

#include "capturer.h"
#include "frame_layout.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace vx::capture;

constexpr int kWidth = 800, kHeight = 600;

// Takes every frame and gives its buffers straight back, as the capture thread's mailbox
// does when it is free; or refuses, as when the kit is busy.
class BenchSink : public FrameSink {
  public:
    bool accepting() const override { return true; }
    bool ready() const override { return free; }
    bool post(RawFrame &frame) override {
        std::swap(kept, frame);
        return true;
    }
    bool free = true;
    RawFrame kept;
};

// An 800 x 600 window with depth and a compatibility context, current, with a scene drawn.
class Drawable {
  public:
    Drawable() {
        // A busy server may refuse a connection for a moment.
        for (int attempt = 0; attempt < 50 && !dpy_; ++attempt) {
            dpy_ = XOpenDisplay(nullptr);
            if (!dpy_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!dpy_) return;
        int attribs[] = {
            GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8,   GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE,
            8,        GLX_DEPTH_SIZE,   24,           None};
        XVisualInfo *vi = glXChooseVisual(dpy_, DefaultScreen(dpy_), attribs);
        if (!vi) return;
        XSetWindowAttributes swa{};
        swa.colormap = XCreateColormap(dpy_, RootWindow(dpy_, vi->screen), vi->visual, AllocNone);
        window_ = XCreateWindow(dpy_, RootWindow(dpy_, vi->screen), 0, 0, kWidth, kHeight, 0,
                                vi->depth, InputOutput, vi->visual, CWColormap, &swa);
        XMapWindow(dpy_, window_);
        context_ = glXCreateContext(dpy_, vi, nullptr, True);
        XFree(vi);
        if (!context_ || !glXMakeCurrent(dpy_, window_, context_)) context_ = nullptr;
    }
    ~Drawable() {
        if (context_) {
            glXMakeCurrent(dpy_, None, nullptr);
            glXDestroyContext(dpy_, context_);
        }
        if (dpy_) XCloseDisplay(dpy_);
    }
    bool ok() const { return context_ != nullptr; }
    Display *display() const { return dpy_; }
    Window window() const { return window_; }

    // A frame: a background and a few rectangles at their own depths, finished.
    void draw(int frame) const {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-1, 1, -0.75, 0.75, 1, 100);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        for (int i = 0; i < 8; ++i) {
            glScissor((i * 97 + frame) % 700, (i * 61) % 500, 100, 100);
            glClearColor(float(i & 1), float(i >> 1 & 1), float(i >> 2 & 1), 1.0f);
            glClearDepth(0.1 * (i + 1));
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
        glFinish();
    }

  private:
    Display *dpy_ = nullptr;
    Window window_ = 0;
    GLXContext context_ = nullptr;
};

double secondsOf(const auto &work) {
    const auto t0 = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void Readback(benchmark::State &state) {
    Drawable d;
    if (!d.ok()) {
        state.SkipWithError("needs an X display with GLX");
        return;
    }
    std::vector<unsigned char> rgba(std::size_t(kWidth) * kHeight * 4);
    std::vector<unsigned short> depth16(std::size_t(kWidth) * kHeight);
    std::vector<unsigned> depth32(std::size_t(kWidth) * kHeight);
    Options options;
    StatusRecord status;
    BenchSink sink;
    Capturer capturer(options, status, sink);
    d.draw(0);
    capturer.beforeSwap(d.display(), d.window()); // probes the context once
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    double plain16 = 0, plain32 = 0, capture = 0;
    int frame = 0;
    const auto readPlain16 = [&] {
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glReadPixels(0, 0, kWidth, kHeight, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, depth16.data());
    };
    const auto readPlain32 = [&] {
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glReadPixels(0, 0, kWidth, kHeight, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depth32.data());
    };
    const auto readCapture = [&] { capturer.beforeSwap(d.display(), d.window()); };
    for (auto _ : state) {
        // Each read-back of a freshly drawn frame, in turns first, so that none gains from
        // another's traces.
        const int turn = frame % 3;
        for (int k = 0; k < 3; ++k) {
            d.draw(++frame);
            switch ((turn + k) % 3) {
            case 0:
                plain16 += secondsOf(readPlain16);
                break;
            case 1:
                plain32 += secondsOf(readPlain32);
                break;
            default:
                capture += secondsOf(readCapture);
                break;
            }
        }
        benchmark::DoNotOptimize(sink.kept.rgba.data());
        benchmark::DoNotOptimize(rgba.data());
    }
    if (sink.kept.width != kWidth || status.dropped.load() != 0)
        state.SkipWithError("not captured");
    const double n = double(state.iterations());
    state.counters["plain16_ms"] = plain16 / n * 1e3;
    state.counters["plain32_ms"] = plain32 / n * 1e3;
    state.counters["capture_ms"] = capture / n * 1e3;
    state.counters["capture_per_plain16"] = capture / plain16;
    state.counters["capture_per_plain32"] = capture / plain32;
}
BENCHMARK(Readback)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// A swap that finds the capture busy: no read-back, only the checks.
void DroppedSwap(benchmark::State &state) {
    Drawable d;
    if (!d.ok()) {
        state.SkipWithError("needs an X display with GLX");
        return;
    }
    Options options;
    StatusRecord status;
    BenchSink sink;
    sink.free = false;
    Capturer capturer(options, status, sink);
    for (auto _ : state)
        capturer.beforeSwap(d.display(), d.window());
    if (status.dropped.load() != std::uint64_t(state.iterations()))
        state.SkipWithError("not dropped");
}
BENCHMARK(DroppedSwap)->Unit(benchmark::kMicrosecond);

// The capture thread's part before the kit converts: flip, place, 16-bit depth, background.
void Layout(benchmark::State &state) {
    RawFrame f;
    f.width = kWidth;
    f.height = kHeight;
    f.hasDepth = true;
    f.rgba.assign(std::size_t(kWidth) * kHeight * 4, 0x80);
    f.depth.resize(std::size_t(kWidth) * kHeight);
    for (std::size_t i = 0; i < f.depth.size(); ++i)
        f.depth[i] = i % 3 ? std::uint32_t(i * 2654435761u) : 0xFFFFFFFFu;
    std::vector<std::uint8_t> rgbx(std::size_t(kPlaneWidth) * kPlaneHeight * 4);
    std::vector<std::uint16_t> depth(std::size_t(kPlaneWidth) * kPlaneHeight);
    for (auto _ : state) {
        layoutFrame(f, rgbx.data(), depth.data());
        benchmark::DoNotOptimize(rgbx.data());
    }
}
BENCHMARK(Layout)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
