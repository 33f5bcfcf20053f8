// The one-slot mailbox between the program's thread, which reads frames back, and the capture
// thread, which converts them. A frame that finds the slot full is not read back at all: the
// program's thread never waits for the kit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "raw_frame.h"

namespace vx::capture {

class FrameMailbox {
  public:
    enum class Taken { Frame, Timeout, Closed };

    // Program side: true while the slot is empty and the mailbox open.
    bool free() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return !full_ && !closed_;
    }
    bool closed() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return closed_;
    }
    // Puts `frame` into the slot and hands the caller the slot's previous buffers to fill
    // next, so that no frame is copied or allocated. False when the slot is full or closed.
    bool post(RawFrame &frame) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (full_ || closed_) return false;
            std::swap(slot_, frame);
            full_ = true;
        }
        wake_.notify_one();
        return true;
    }

    // Capture side: waits up to `timeout` for a frame and exchanges it with `frame`. A closed
    // mailbox still gives the frame that was posted before it closed.
    Taken take(RawFrame &frame, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait_for(lock, timeout, [this] { return full_ || closed_; });
        if (full_) {
            std::swap(slot_, frame);
            full_ = false;
            return Taken::Frame;
        }
        return closed_ ? Taken::Closed : Taken::Timeout;
    }

    // No frame is accepted any more; wakes the capture thread.
    void close() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        }
        wake_.notify_all();
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    RawFrame slot_;
    bool full_ = false;
    bool closed_ = false;
};

// Where the program's thread hands its frames: the capture thread's mailbox, or a test's.
class FrameSink {
  public:
    virtual ~FrameSink() = default;
    // False once capturing has stopped for good (kit failure, window closed, the end).
    virtual bool accepting() const = 0;
    // True when a frame read back now would be taken.
    virtual bool ready() const = 0;
    // Takes the frame (exchanging buffers with it); false when it was not taken.
    virtual bool post(RawFrame &frame) = 0;
};

} // namespace vx::capture
