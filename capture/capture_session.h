// The capture thread: it owns the kit for the whole capture (loading, initialisation, the
// emulator window and its events, conversion, snapshots, the MVD file, shutdown) and takes
// the frames that the program's thread posts into its one-slot mailbox.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture_options.h"
#include "frame_mailbox.h"
#include "kit_library.h"
#include "status_record.h"

namespace vx::capture {

class CaptureSession final : public FrameSink {
  public:
    CaptureSession(const Options &options, StatusRecord &status, std::string programName);
    CaptureSession(const CaptureSession &) = delete;
    CaptureSession &operator=(const CaptureSession &) = delete;
    // Never destroyed while its thread runs: finish() first.
    ~CaptureSession() override;

    bool accepting() const override { return !mailbox_.closed(); }
    bool ready() const override { return mailbox_.free(); }
    // The first frame starts the capture thread.
    bool post(RawFrame &frame) override;

    // Program side, at every swap: while the emulator's "Exit" ends the process from the
    // capture thread, a program thread that comes to swap waits here for the end, so that it
    // draws nothing more while the process comes apart under it.
    void holdIfEnding();

    // Ends the capture: no more frames, the pending one converted, the MVD file written, the
    // kit shut down. Waits a few seconds at most for the capture thread; called at the
    // program's exit, from whichever thread exits (also the capture thread itself, when the
    // emulator's "Exit" ends the program). Only the first call does anything.
    void finish();

  private:
    void run();
    bool startKit(bool hasDepth);
    void applyPlanes(const RawFrame &frame);
    void convert(RawFrame &frame);
    void snapshot();
    void finalWork(bool shutDownKit);
    static void keepWords(unsigned int *words);

    const Options options_;
    StatusRecord &status_;
    const std::string program_;
    FrameMailbox mailbox_;
    std::once_flag started_, finished_;
    std::thread thread_;
    std::mutex doneMutex_;
    std::condition_variable doneSignal_;
    std::atomic<bool> ending_{false}; // "Exit" is ending the process
    std::atomic<int> held_{0};        // program threads waiting for the end
    bool firstShown_ = false;         // the kit has started and shown the first frame
    bool done_ = false;

    // Capture thread only.
    KitLibrary kit_{};
    bool kitUp_ = false;
    bool hasDepth_ = true;
    double nearPlane_ = 0.0, farPlane_ = 0.0; // the planes the kit linearises with (0: none)
    std::vector<std::uint8_t> rgbx_;
    std::vector<std::uint16_t> depth_;
    std::vector<std::uint32_t> lastWords_; // the last converted frame, for the MVD file
    bool haveWords_ = false;
    std::uint64_t converted_ = 0;
    std::uint64_t snapshotFrame_ = 0; // the converted frame of the last snapshot
    int snapshots_ = 0;
    std::chrono::steady_clock::time_point lastSnapshot_{};
    bool snapshotFailed_ = false;
    bool renderFailed_ = false;
};

// Writes one line "vxcapture: TEXT" on standard error.
void say(const std::string &text);

} // namespace vx::capture
