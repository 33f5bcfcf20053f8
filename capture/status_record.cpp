/*
 * Builds the one-line report from a StatusRecord. summaryLine first explains a capture that never
 * happened: the library was not loaded, or no frame was seen. Otherwise it gives the frame counts
 * and adds one clause for each event bit that is set. Each atomic is read on its own, so the
 * counts can come from slightly different moments while the program is still running.
 */
#include "status_record.h"

namespace vx::capture {

namespace {

// Only exactly one is singular: 1 gives "1 frame", while 0 and 2 give "0 frames" and "2 frames".
std::string plural(std::uint64_t n, const char *word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// The check on the tens is made first, so 11, 12, 13 and 112 take "th", while 22 gives "22nd" and
// 101 gives "101st".
std::string ordinal(long n) {
    const long tens = n % 100, ones = n % 10;
    const char *suffix = (tens >= 11 && tens <= 13) ? "th"
                         : ones == 1                ? "st"
                         : ones == 2                ? "nd"
                         : ones == 3                ? "rd"
                                                    : "th";
    return std::to_string(n) + suffix;
}

} // namespace

std::string summaryLine(const StatusRecord &r, const std::string &program, long every,
                        const std::string &mvdPath) {
    std::string line = "vxcapture: " + program + ": ";
    if (!r.loaded.load()) {
        return line + "the capture library was not loaded (a statically linked or set-user-ID "
                      "program, or one that clears LD_PRELOAD); nothing captured";
    }
    const std::uint64_t seen = r.seen.load();
    // The causes are checked in a fixed order: Vulkan, then EGL, then swaps made without the
    // drawable current, and last no GLX swap at all.
    if (seen == 0) {
        if (r.has(kEventUsesVulkan))
            return line + "draws with Vulkan, which is not captured (only OpenGL through GLX "
                          "is); nothing captured";
        if (r.has(kEventUsesEgl))
            return line + "draws with EGL, which is not captured (only OpenGL through GLX is); "
                          "nothing captured";
        if (r.glxSwaps.load() > 0)
            return line + "swapped " + plural(r.glxSwaps.load(), "time") +
                   ", never with the drawable current on its thread; nothing captured";
        return line + "never swapped buffers through glXSwapBuffers; nothing captured";
    }
    line += plural(seen, "frame") + " seen, " + std::to_string(r.converted.load()) +
            " converted, " + std::to_string(r.dropped.load()) + " dropped";
    // A clause is added only when every is above 1; for example, 3 adds "(every 3rd swap
    // captured)".
    if (every > 1) line += " (every " + ordinal(every) + " swap captured)";
    if (r.has(kEventNoDepth)) line += "; no depth buffer, colour on one plane";
    if (r.has(kEventKitFailed)) line += "; the kit did not start";
    if (r.has(kEventWindowClosed)) line += "; the emulator window was closed";
    if (r.has(kEventFrameLimit)) line += "; program ended after the frames asked for";
    // The MVD clauses exclude each other, and a save wins over a failure. With neither bit set, a
    // non-empty path reports that no frame was written there, and an empty path adds nothing.
    if (r.has(kEventMvdSaved))
        line += "; last frame saved in " + mvdPath;
    else if (r.has(kEventMvdFailed))
        line += "; " + mvdPath + " not written";
    else if (!mvdPath.empty())
        line += "; no frame for " + mvdPath;
    return line;
}

} // namespace vx::capture
