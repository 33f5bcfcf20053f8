#include "capture_session.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "frame_layout.h"
#include "thread_guard.h"

namespace vx::capture {

namespace {

constexpr auto kPumpInterval = std::chrono::milliseconds(10);
constexpr auto kSnapshotInterval = std::chrono::seconds(1);
constexpr auto kFinishWait = std::chrono::seconds(10);
constexpr auto kStartWait = std::chrono::seconds(20);
constexpr std::size_t kPlanePixels = std::size_t(kPlaneWidth) * kPlaneHeight;

// The session of this process: its frame callback keeps the words, its end comes at exit.
CaptureSession *g_session = nullptr;

// The kit's depth functions of each scan method: near bound, far bound.
struct ScanSettings {
    ScanMethod method;
    unsigned nearFunc[3], farFunc[3];
};
constexpr ScanSettings kScanSettings[] = {
    {ScanMethod::MinMax, {205, 209, 209}, {205, 209, 209}},
    {ScanMethod::SkipFarthest, {205, 209, 209}, {205, 207, 209}},
    {ScanMethod::BlankFar, {205, 209, 209}, {206, 208, 210}},
    {ScanMethod::Fixed, {206, 208, 209}, {206, 208, 209}},
};

void finishAtExit() {
    if (g_session) g_session->finish();
}

} // namespace

void say(const std::string &text) {
    std::fprintf(stderr, "vxcapture: %s\n", text.c_str());
}

bool &captureGuard() {
    static thread_local bool guard = false;
    return guard;
}

CaptureSession::CaptureSession(const Options &options, StatusRecord &status,
                               std::string programName)
    : options_(options), status_(status), program_(std::move(programName)) {}

CaptureSession::~CaptureSession() {
    if (thread_.joinable()) thread_.detach();
}

bool CaptureSession::post(RawFrame &frame) {
    if (!mailbox_.post(frame)) return false;
    std::call_once(started_, [this] {
        g_session = this;
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            say("no thread for the capture; nothing is captured");
            status_.note(kEventKitFailed);
            mailbox_.close();
            return;
        }
        // The program goes on once the kit has started and shown this first frame (see
        // run()), so that its exit cannot begin while the kit is still making its objects.
        std::unique_lock<std::mutex> lock(doneMutex_);
        doneSignal_.wait_for(lock, kStartWait, [this] { return firstShown_ || done_; });
    });
    return true;
}

void CaptureSession::run() {
    // The emulator's own swaps are never captured, and the program's signals go to its own
    // threads.
    captureGuard() = true;
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);

    RawFrame frame;
    for (;;) {
        const FrameMailbox::Taken taken = mailbox_.take(frame, kPumpInterval);
        if (taken == FrameMailbox::Taken::Frame) {
            if (!kitUp_ && !startKit(frame.hasDepth)) {
                status_.note(kEventKitFailed);
                mailbox_.close();
                break;
            }
            convert(frame);
            if (!firstShown_) {
                // The exit of the program runs the handlers it has in the reverse order of
                // their registration. This one comes after the program's drawing libraries
                // and the kit have made their objects (the kit makes its own as it starts,
                // draws and takes snapshots), so it ends the capture before any of them goes.
                std::atexit(finishAtExit);
                {
                    std::lock_guard<std::mutex> lock(doneMutex_);
                    firstShown_ = true;
                }
                doneSignal_.notify_all();
            }
        } else if (taken == FrameMailbox::Taken::Closed) {
            break;
        }
        if (kitUp_ && !kit_.emuProcessMessages()) {
            status_.note(kEventWindowClosed);
            say("the emulator window was closed: capture stopped, the program runs on");
            mailbox_.close();
            break;
        }
    }
    finalWork(true);
    {
        std::lock_guard<std::mutex> lock(doneMutex_);
        done_ = true;
    }
    doneSignal_.notify_all();
}

bool CaptureSession::startKit(bool hasDepth) {
    std::string error;
    if (!loadKitLibrary(kit_, error)) {
        say("cannot load the kit (" + error + "); nothing is captured");
        return false;
    }
    try {
        rgbx_.resize(kPlanePixels * 4);
        depth_.resize(kPlanePixels);
        if (!options_.mvdPath.empty()) lastWords_.resize(kPlanePixels);
    } catch (const std::bad_alloc &) {
        say("not enough memory for the frames; nothing is captured");
        return false;
    }
    if (options_.offscreen) kit_.emuSetOffscreen(1);
    const unsigned status = kit_.initialize(0);
    if (status != VX_OK) {
        say("the kit did not start: " + kit_.statusText(status) + "; nothing is captured");
        return false;
    }
    kitUp_ = true;
    hasDepth_ = hasDepth;
    kit_.setDataFormat(VX_FORMAT_RGBX_Z16);
    kit_.setRenderMode(VX_RENDER_FULL_PLANE, 0, 0, 0, 0, 0, 0);
    if (hasDepth) {
        for (const ScanSettings &s : kScanSettings) {
            if (s.method != options_.scan) continue;
            kit_.setMinDepthFunc(s.nearFunc[0], s.nearFunc[1], s.nearFunc[2]);
            kit_.setMaxDepthFunc(s.farFunc[0], s.farFunc[1], s.farFunc[2]);
        }
        kit_.setMinDepths(0);
        kit_.setMaxDepths(kFarDepth);
    } else {
        // Every pixel at depth kNoDepthPlane, bounds 0 and 19: plane p for depth p.
        kit_.setMinDepthFunc(206, 208, 209);
        kit_.setMaxDepthFunc(206, 208, 209);
        kit_.setMinDepths(0);
        kit_.setMaxDepths(19);
    }
    // A little from the side, so that the depth shows.
    kit_.emuSetCamera(4.0f, 15.0f, -30.0f, 0.0f);
    if (!options_.mvdPath.empty()) kit_.setCallBackFunction(keepWords);
    if (!options_.snapshotDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options_.snapshotDir, ec);
        if (ec) {
            say(options_.snapshotDir + ": " + ec.message() + "; no snapshots");
            snapshotFailed_ = true;
        }
    }
    return true;
}

void CaptureSession::keepWords(unsigned int *words) {
    CaptureSession *self = g_session;
    if (!self || self->lastWords_.size() != kPlanePixels) return;
    std::memcpy(self->lastWords_.data(), words, kPlanePixels * 4);
    self->haveWords_ = true;
}

void CaptureSession::applyPlanes(const RawFrame &frame) {
    if (!hasDepth_) return;
    double n = options_.nearPlane, f = options_.farPlane;
    if (!options_.planesGiven()) {
        n = frame.nearPlane;
        f = frame.farPlane;
        // A frame whose projection could not be read keeps the planes found before.
        if (n <= 0.0 || f <= n) return;
    }
    if (n == nearPlane_ && f == farPlane_) return;
    if (kit_.setNearFarClipPlanes(n, f) != VX_OK) return;
    if (nearPlane_ == 0.0) kit_.setFlag(VX_FLAG_LINEARIZE_DEPTH, 1);
    nearPlane_ = n;
    farPlane_ = f;
}

void CaptureSession::convert(RawFrame &frame) {
    layoutFrame(frame, rgbx_.data(), depth_.data());
    applyPlanes(frame);
    const unsigned status = kit_.renderBuffer(rgbx_.data(), depth_.data());
    if (status != VX_OK) {
        if (!renderFailed_) say("the kit refused a frame: " + kit_.statusText(status));
        renderFailed_ = true;
        return;
    }
    ++converted_;
    status_.converted.fetch_add(1, std::memory_order_relaxed);
    const auto now = std::chrono::steady_clock::now();
    if (snapshots_ == 0 || now - lastSnapshot_ >= kSnapshotInterval) snapshot();
}

void CaptureSession::snapshot() {
    if (options_.snapshotDir.empty() || snapshotFailed_ || converted_ == 0) return;
    char name[32];
    std::snprintf(name, sizeof name, "/capture-%04d.png", snapshots_);
    const std::string path = options_.snapshotDir + name;
    const unsigned status = kit_.emuSaveSnapshot(path.c_str());
    if (status != VX_OK) {
        say(path + ": " + kit_.statusText(status) + "; no more snapshots");
        snapshotFailed_ = true;
        return;
    }
    ++snapshots_;
    snapshotFrame_ = converted_;
    lastSnapshot_ = std::chrono::steady_clock::now();
}

void CaptureSession::finalWork(bool shutDownKit) {
    if (!kitUp_) return;
    if (snapshotFrame_ != converted_) snapshot();
    if (!options_.mvdPath.empty() && haveWords_) {
        const std::string comment =
            "captured by vxcapture from " + program_ + ", frame " + std::to_string(converted_);
        const unsigned status =
            kit_.saveMvdFile(options_.mvdPath.c_str(), 0, kPlaneWidth, kPlaneHeight, 0,
                             lastWords_.data(), comment.c_str());
        if (status == VX_OK) {
            status_.note(kEventMvdSaved);
        } else {
            status_.note(kEventMvdFailed);
            say(options_.mvdPath + ": " + kit_.statusText(status));
        }
    }
    if (shutDownKit) {
        kit_.shutdown();
        kitUp_ = false;
    }
}

void CaptureSession::holdIfEnding() {
    if (!ending_.load(std::memory_order_relaxed)) return;
    ++held_;
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

void CaptureSession::finish() {
    std::call_once(finished_, [this] {
        mailbox_.close();
        if (!thread_.joinable()) return;
        if (std::this_thread::get_id() == thread_.get_id()) {
            // The emulator's "Exit" ends the program from inside the kit's event handling:
            // the kit stays as it is while the process ends. The program's drawing thread
            // is held at its next swap first (for a moment at most: it may be waiting for
            // something else).
            ending_ = true;
            for (int i = 0; i < 200 && held_.load() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            finalWork(false);
            thread_.detach();
            return;
        }
        std::unique_lock<std::mutex> lock(doneMutex_);
        if (doneSignal_.wait_for(lock, kFinishWait, [this] { return done_; })) {
            lock.unlock();
            thread_.join();
        } else {
            say("the capture did not end in time (a dialog of the emulator is open?)");
            thread_.detach();
        }
    });
}

} // namespace vx::capture
