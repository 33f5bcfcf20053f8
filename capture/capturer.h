// The program's side of the capture: decides at each swap whether the frame is captured, and
// if so reads the drawable back in the program's own context and posts it to the capture.
#pragma once

#include <GL/glx.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "capture_options.h"
#include "frame_mailbox.h"
#include "gl_readback.h"
#include "status_record.h"

namespace vx::capture {

class Capturer {
  public:
    Capturer(const Options &options, StatusRecord &status, FrameSink &sink);

    // The capture's entry point, called on the program's thread before a swap of `drawable`
    // is passed on. A swap is captured when the drawable is the thread's current one (for
    // drawing and reading), is the first drawable captured in this process, is due (every
    // Nth), and the capture has room for it; otherwise it only counts.
    void beforeSwap(Display *display, GLXDrawable drawable);

    // True once the frames asked for have all been handed over.
    bool frameLimitReached() const {
        return options_.frames > 0 &&
               handed_.load(std::memory_order_relaxed) >= std::uint64_t(options_.frames);
    }

    // Captures nothing more in this process (a child forked from the program).
    void disable() { disabled_.store(true); }

  private:
    bool claimDrawable(Display *display, GLXDrawable drawable);

    const Options options_;
    StatusRecord &status_;
    FrameSink &sink_;
    std::atomic<bool> disabled_{false};
    std::atomic<std::uint64_t> handed_{0};

    std::mutex mutex_; // the captured drawable and the rest, for programs that swap on threads
    Display *display_ = nullptr;
    GLXDrawable drawable_ = 0;
    ContextFacts facts_;
    int width_ = 0, height_ = 0; // the drawable's size when last asked
    std::chrono::steady_clock::time_point sized_{};
    RawFrame fill_;
    std::uint64_t seen_ = 0;
    bool planesFound_ = false;
    bool saidNoDepth_ = false;
    bool saidNoPlanes_ = false;
};

} // namespace vx::capture
