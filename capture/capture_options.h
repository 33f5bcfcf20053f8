// The options of a capture: what the vxcapture command takes on its command line and hands to
// the capture library through environment variables, and how both read them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vx::capture {

// How the depth range of a frame is spread over the 20 planes.
enum class ScanMethod {
    MinMax,       // from the nearest to the farthest depth of the frame
    SkipFarthest, // from the nearest depth to the farthest one in front of the background
    BlankFar,     // from the nearest depth to the far plane; the background is dark
    Fixed,        // from the near plane to the far plane
};

struct Options {
    double nearPlane = 0.0; // both 0: read from the program's projection where possible
    double farPlane = 0.0;
    ScanMethod scan = ScanMethod::SkipFarthest;
    long every = 1;          // capture every Nth swap
    bool offscreen = false;  // the emulator without a window
    std::string snapshotDir; // PNG pictures of the emulator every second (empty: none)
    long frames = 0;         // end the program after this many captured frames (0: never)
    std::string mvdPath;     // the last captured frame as an MVD file at the end (empty: none)
    int statusFd = -1;       // shared status record of the vxcapture command (-1: none)

    bool planesGiven() const { return nearPlane > 0.0 || farPlane > 0.0; }
};

// The environment variables, in the order the command sets them.
inline constexpr const char *kEnvNear = "VXCAPTURE_NEAR";
inline constexpr const char *kEnvFar = "VXCAPTURE_FAR";
inline constexpr const char *kEnvScan = "VXCAPTURE_SCAN";
inline constexpr const char *kEnvEvery = "VXCAPTURE_EVERY";
inline constexpr const char *kEnvOffscreen = "VXCAPTURE_OFFSCREEN";
inline constexpr const char *kEnvSnapshots = "VXCAPTURE_SNAPSHOTS";
inline constexpr const char *kEnvFrames = "VXCAPTURE_FRAMES";
inline constexpr const char *kEnvMvd = "VXCAPTURE_MVD";
inline constexpr const char *kEnvStatusFd = "VXCAPTURE_STATUS_FD";

const char *scanMethodName(ScanMethod method);

// Sets one option from its text; `name` is the long option without dashes ("near", "every",
// ...). False with a one-line reason for a bad value or an unknown name.
bool setOption(Options &options, const std::string &name, const std::string &value,
               std::string &error);
// Checks the options together (near and far both or neither, near below far).
bool checkOptions(const Options &options, std::string &error);

// The environment variables that carry the options (those that differ from the defaults).
std::vector<std::pair<std::string, std::string>> environmentOf(const Options &options);
// Reads the options from the environment and removes every capture variable from it. Bad
// values are reported in `errors` and leave their option at its default.
Options takeOptionsFromEnvironment(std::vector<std::string> &errors);

// Removes the entries naming `library` (a path, or any path with the same file name) from an
// LD_PRELOAD list, whose entries are separated by spaces or colons.
std::string withoutPreload(const std::string &list, const std::string &library);

} // namespace vx::capture
