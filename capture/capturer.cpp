#include "capturer.h"

#include "capture_session.h"

namespace vx::capture {

namespace {
constexpr auto kSizeInterval = std::chrono::milliseconds(100);
}

Capturer::Capturer(const Options &options, StatusRecord &status, FrameSink &sink)
    : options_(options), status_(status), sink_(sink) {}

bool Capturer::claimDrawable(Display *display, GLXDrawable drawable) {
    if (!display_) {
        display_ = display;
        drawable_ = drawable;
        return true;
    }
    if (display_ == display && drawable_ == drawable) return true;
    status_.note(kEventOtherDrawables);
    return false;
}

void Capturer::beforeSwap(Display *display, GLXDrawable drawable) {
    // A forked child shares the report with its parent, and counts nothing in it.
    if (disabled_.load(std::memory_order_relaxed)) return;
    status_.glxSwaps.fetch_add(1, std::memory_order_relaxed);
    GLXContext context = glXGetCurrentContext();
    if (!context || glXGetCurrentDisplay() != display || glXGetCurrentDrawable() != drawable ||
        glXGetCurrentReadDrawable() != drawable)
        return;

    std::lock_guard<std::mutex> lock(mutex_);
    if (!claimDrawable(display, drawable) || !sink_.accepting()) return;
    ++seen_;
    status_.seen.fetch_add(1, std::memory_order_relaxed);
    if ((seen_ - 1) % std::uint64_t(options_.every) != 0 || frameLimitReached()) return;
    if (!sink_.ready()) {
        status_.dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }

    if (facts_.context != context) facts_ = probeContext(context);
    // Asking the server for the size waits for it (behind the presentation of the previous
    // frame, often longer than the read-back itself), so the size is asked for again only
    // after a while: a resize shows within a tenth of a second, and reading a stale size
    // meanwhile only reads pixels that OpenGL leaves undefined, without an error.
    const auto now = std::chrono::steady_clock::now();
    if (width_ == 0 || now - sized_ >= kSizeInterval) {
        unsigned width = 0, height = 0;
        glXQueryDrawable(display, drawable, GLX_WIDTH, &width);
        glXQueryDrawable(display, drawable, GLX_HEIGHT, &height);
        width_ = width <= 65535 ? int(width) : 0;
        height_ = height <= 65535 ? int(height) : 0;
        sized_ = now;
    }
    if (!readFramebuffer(facts_, width_, height_, fill_)) return;

    if (!fill_.hasDepth && !saidNoDepth_) {
        say("the program's window has no depth buffer: its colour is shown on one plane");
        status_.note(kEventNoDepth);
        saidNoDepth_ = true;
    }
    fill_.nearPlane = fill_.farPlane = 0.0;
    if (fill_.hasDepth && !options_.planesGiven()) {
        if (projectionPlanes(facts_, fill_.nearPlane, fill_.farPlane)) {
            planesFound_ = true;
        } else if (!planesFound_ && !saidNoPlanes_) {
            say("the program's near and far planes were not found (it has no perspective "
                "projection matrix in a compatibility context): depth is spread as stored "
                "until they are; give --near and --far");
            saidNoPlanes_ = true;
        }
    }
    if (sink_.post(fill_))
        handed_.fetch_add(1, std::memory_order_relaxed);
    else
        status_.dropped.fetch_add(1, std::memory_order_relaxed);
}

} // namespace vx::capture
