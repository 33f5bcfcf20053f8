// Option values, their environment variables, and the LD_PRELOAD list without the library.
#include "capture_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vx::capture {

namespace {

struct ScanName {
    ScanMethod method;
    const char *name;
};
// The one table of scan names: setOption accepts exactly these texts and scanMethodName writes
// them back, so a name added here reads and travels through the environment the same way.
constexpr ScanName kScanNames[] = {
    {ScanMethod::MinMax, "min-max"},
    {ScanMethod::SkipFarthest, "skip-farthest"},
    {ScanMethod::BlankFar, "blank-far"},
    {ScanMethod::Fixed, "fixed"},
};

// Refuses empty text and a leading space (which strtod would skip), any trailing text ("2.5x"
// stops at 'x'), an out-of-range value that sets errno, and "inf" or "nan", which parse but are
// not finite.
bool readNumber(const std::string &text, double &value) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    errno = 0;
    char *end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(value);
}

// A first character that is not a digit refuses signs before strtoll sees them, so "-1" and "+3"
// fail. The bounds are inclusive, and `value` is written only on success.
bool readCount(const std::string &text, long lo, long hi, long &value) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0' || v < lo || v > hi) return false;
    value = long(v);
    return true;
}

// Text after the last slash, or the whole path when there is none; "dir/" gives an empty name.
std::string baseName(const std::string &path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Seventeen significant digits let readNumber read back the same double, so planes given on the
// command line arrive unchanged through the environment.
std::string formatNumber(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

} // namespace

const char *scanMethodName(ScanMethod method) {
    for (const auto &s : kScanNames)
        if (s.method == method) return s.name;
    return "?";
}

// Each branch writes its field only after the value has been read, so a refused value leaves the
// option as it was. For example, a bad "every" keeps the earlier count.
bool setOption(Options &o, const std::string &name, const std::string &value, std::string &error) {
    auto bad = [&](const char *what) {
        error = "--" + name + " " + value + ": " + what;
        return false;
    };
    if (name == "near" || name == "far") {
        double v = 0;
        // Near is checked against far only in checkOptions, because the two arrive in separate
        // calls.
        if (!readNumber(value, v) || v <= 0.0) return bad("expected a distance above 0");
        (name == "near" ? o.nearPlane : o.farPlane) = v;
    } else if (name == "scan") {
        for (const auto &s : kScanNames)
            if (value == s.name) {
                o.scan = s.method;
                return true;
            }
        return bad("expected min-max, skip-farthest, blank-far or fixed");
    } else if (name == "every") {
        if (!readCount(value, 1, 1000000000L, o.every)) return bad("expected a count from 1");
    } else if (name == "frames") {
        if (!readCount(value, 1, 1000000000000L, o.frames)) return bad("expected a count from 1");
    } else if (name == "offscreen") {
        if (value != "0" && value != "1") return bad("expected 0 or 1");
        o.offscreen = value == "1";
    } else if (name == "snapshots" || name == "mvd") {
        // An empty path is refused because an empty string in Options means "none".
        if (value.empty()) return bad("expected a path");
        (name == "mvd" ? o.mvdPath : o.snapshotDir) = value;
    } else if (name == "status-fd") {
        long fd = -1;
        if (!readCount(value, 0, 1000000L, fd)) return bad("expected a file descriptor");
        o.statusFd = int(fd);
    } else {
        error = "--" + name + ": unknown option";
        return false;
    }
    return true;
}

// Example: near 1 with far 0 fails the first test; near 5 with far 2 reports "--far 2 must lie
// beyond --near 5".
bool checkOptions(const Options &o, std::string &error) {
    if ((o.nearPlane > 0.0) != (o.farPlane > 0.0)) {
        error = "--near and --far go together: give both or neither";
        return false;
    }
    if (o.nearPlane > 0.0 && o.farPlane <= o.nearPlane) {
        error = "--far " + formatNumber(o.farPlane) + " must lie beyond --near " +
                formatNumber(o.nearPlane);
        return false;
    }
    return true;
}

// Only values that differ from a default-constructed Options are written, and a missing variable
// reads back as its default. Near and far always go as a pair, so checkOptions sees both on the
// other side.
std::vector<std::pair<std::string, std::string>> environmentOf(const Options &o) {
    const Options defaults;
    std::vector<std::pair<std::string, std::string>> env;
    if (o.planesGiven()) {
        env.emplace_back(kEnvNear, formatNumber(o.nearPlane));
        env.emplace_back(kEnvFar, formatNumber(o.farPlane));
    }
    if (o.scan != defaults.scan) env.emplace_back(kEnvScan, scanMethodName(o.scan));
    if (o.every != defaults.every) env.emplace_back(kEnvEvery, std::to_string(o.every));
    if (o.offscreen) env.emplace_back(kEnvOffscreen, "1");
    if (!o.snapshotDir.empty()) env.emplace_back(kEnvSnapshots, o.snapshotDir);
    if (o.frames != defaults.frames) env.emplace_back(kEnvFrames, std::to_string(o.frames));
    if (!o.mvdPath.empty()) env.emplace_back(kEnvMvd, o.mvdPath);
    if (o.statusFd >= 0) env.emplace_back(kEnvStatusFd, std::to_string(o.statusFd));
    return env;
}

Options takeOptionsFromEnvironment(std::vector<std::string> &errors) {
    static const std::pair<const char *, const char *> kVariables[] = {
        {kEnvNear, "near"},           {kEnvFar, "far"},
        {kEnvScan, "scan"},           {kEnvEvery, "every"},
        {kEnvOffscreen, "offscreen"}, {kEnvSnapshots, "snapshots"},
        {kEnvFrames, "frames"},       {kEnvMvd, "mvd"},
        {kEnvStatusFd, "status-fd"},
    };
    Options o;
    for (const auto &[variable, name] : kVariables) {
        const char *value = std::getenv(variable);
        if (!value) continue;
        std::string error;
        // The error is prefixed with the variable's name, because the message from setOption names
        // the option as a command-line flag.
        if (!setOption(o, name, value, error))
            errors.push_back(std::string(variable) + ": " + error);
        // Every variable found is removed, even one with a bad value, so that programs this
        // process starts do not inherit it.
        unsetenv(variable);
    }
    std::string error;
    if (!checkOptions(o, error)) {
        errors.push_back(error);
        // Planes that fail together are both cleared, so the planes are then read from the
        // program's projection.
        o.nearPlane = o.farPlane = 0.0;
    }
    return o;
}

// Separators come back as colons. Example: "/a/libx.so /b/liby.so:libx.so" without "/c/libx.so"
// gives "/b/liby.so".
std::string withoutPreload(const std::string &list, const std::string &library) {
    const std::string name = baseName(library);
    std::string kept;
    std::size_t start = 0;
    // The `<=` lets the entry after the last separator be read. An empty entry, from doubled or
    // trailing separators, is dropped.
    while (start <= list.size()) {
        std::size_t end = list.find_first_of(" :", start);
        if (end == std::string::npos) end = list.size();
        const std::string entry = list.substr(start, end - start);
        if (!entry.empty() && entry != library && baseName(entry) != name) {
            if (!kept.empty()) kept += ':';
            kept += entry;
        }
        start = end + 1;
    }
    return kept;
}

} // namespace vx::capture
