// What a capture counts and what happened to it, kept in memory that the vxcapture command
// shares with the captured program, so that the command can report it even when the program
// ends abruptly; and the one-line report made from it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace vx::capture {

// Things that happened, as bits of StatusRecord::events.
enum StatusEvent : std::uint32_t {
    kEventKitFailed = 1u << 0,      // the kit could not be loaded or started: nothing converted
    kEventWindowClosed = 1u << 1,   // the user closed the emulator window: capture stopped
    kEventNoDepth = 1u << 2,        // the drawable has no depth buffer: colour on one plane
    kEventUsesEgl = 1u << 3,        // the program had EGL loaded and never swapped through GLX
    kEventUsesVulkan = 1u << 4,     // likewise Vulkan
    kEventFrameLimit = 1u << 5,     // the program was ended after the frames asked for
    kEventMvdSaved = 1u << 6,       // the last frame was written to the MVD file
    kEventMvdFailed = 1u << 7,      // the MVD file could not be written
    kEventOtherDrawables = 1u << 8, // swaps of drawables that were not captured
};

// Lives in shared memory: every field is lock-free and address-free.
struct StatusRecord {
    static constexpr std::uint32_t kMagic = 0x76786370; // "vxcp"

    std::uint32_t magic = kMagic;
    std::atomic<std::uint32_t> loaded{0}; // the library ran in the program
    std::atomic<std::uint32_t> events{0};
    std::atomic<std::uint64_t> glxSwaps{0};  // every glXSwapBuffers through the wrapper
    std::atomic<std::uint64_t> seen{0};      // swaps of the captured drawable
    std::atomic<std::uint64_t> converted{0}; // frames the kit converted and showed
    std::atomic<std::uint64_t> dropped{0};   // frames skipped because the kit was busy

    void note(StatusEvent event) { events.fetch_or(event, std::memory_order_relaxed); }
    bool has(StatusEvent event) const {
        return (events.load(std::memory_order_relaxed) & event) != 0;
    }
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

// The report: "vxcapture: PROGRAM: 300 frames seen, 300 converted, 0 dropped" with what else
// the record says, or what was not captured and why.
std::string summaryLine(const StatusRecord &record, const std::string &program, long every,
                        const std::string &mvdPath);

} // namespace vx::capture
