// Drives the core library through its public functions in any order with any arguments, the
// emulator offscreen, and checks every status against what vx.h documents for the state a
// model of the library has followed: initialise and shut down in any order, render modes with
// any region, any data format, frames allocated exactly as the region and format require (a
// read past them is the library's fault), flags, depth functions and bounds, clip planes and
// colour settings (NaN and infinities too), frame callbacks that rewrite the words or call
// back into the library, vxGet with any id (exact width written, guard bytes checked), and
// every emulator function ("Exit" aside).
//
// Each input starts from a fresh vxInitialize. Drawing the 20 planes takes most of a run's
// time with the software renderer, so most runs first choose "No Display"; others choose
// "Individual Display" with no plane chosen (frames are stored, hardly anything is drawn),
// and a few keep the normal display.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "emulator/presentation.h"
#include "fuzz_calls.h"
#include "fuzz_support.h"
#include "vx.h"

using vxfuzz::Calls;

namespace {

// ---- What the library should hold ------------------------------------------------------------

struct Func {
    unsigned first = VX_DEPTHFUNC_SCAN, second = VX_DEPTHFUNC_NONE, third = VX_DEPTHFUNC_NONE;
    bool is(unsigned a, unsigned b, unsigned c) const {
        return first == a && second == b && third == c;
    }
};

struct Region {
    int x = 0, y = 0, z = 0, width = 0, height = 0, depth = 0;
    long long pixels = 0;
};

struct Model {
    bool initialised = false;
    int capacity = 0;
    unsigned format = VX_FORMAT_MVD32;
    int mode = VX_RENDER_FULL_PLANE;
    Region region{0, 0, 0, VX_PLANE_WIDTH, VX_PLANE_HEIGHT, 0, VX_PLANE_PIXELS};
    int swapOnWrite = 1, clearOnSwap = 1, linearize = 0;
    float gamma = 3.0f, contrast = 1.0f, brightness = 0.0f;
    double nearPlane = 1.0, farPlane = 100.0;
    Func minFunc, maxFunc;
    int method = VX_DEPTHSCAN_MIN_MAX;
    unsigned userLo8 = 0, userHi8 = 0, userLo16 = 0, userHi16 = 0;
    bool callback = false; // the harness's callback is installed
    bool drawn = false;    // something was drawn since the window opened
    int displayMode = VX_EMU_DISPLAY_NORMAL;
    bool planeChosen[VX_NUM_PLANES] = {};
    bool boundingBox = true;

    // What vxInitialize leaves (the display options are the device's, set up by its start).
    void initialise(int request) {
        *this = Model{};
        initialised = true;
        capacity = request < VX_PLANE_PIXELS ? VX_PLANE_PIXELS
                   : request > VX_VOLUME_PIXELS ? VX_VOLUME_PIXELS
                                                : request;
    }

    void selectMethod() {
        const unsigned S = VX_DEPTHFUNC_SCAN, F = VX_DEPTHFUNC_FIXED, K = VX_DEPTHFUNC_SKIP_EXTREME,
                       C = VX_DEPTHFUNC_CLAMP, N = VX_DEPTHFUNC_NONE, B = VX_DEPTHFUNC_BLANK;
        if (minFunc.is(F, C, N) && maxFunc.is(F, C, N)) method = VX_DEPTHSCAN_FIXED;
        else if (minFunc.is(S, N, N) && maxFunc.is(S, N, N)) method = VX_DEPTHSCAN_MIN_MAX;
        else if (minFunc.is(S, N, N) && maxFunc.is(S, K, N)) method = VX_DEPTHSCAN_SKIP_FARTHEST;
        else if (minFunc.is(S, N, N) && maxFunc.is(F, C, B)) method = VX_DEPTHSCAN_BLANK_FAR;
        else method = VX_DEPTHSCAN_UNSUPPORTED;
    }

    // Whether a redraw draws planes (slow) rather than nothing or the outline at most.
    bool drawsPlanes() const {
        if (displayMode == VX_EMU_DISPLAY_NORMAL || displayMode == VX_EMU_DISPLAY_FLAT) return true;
        if (displayMode != VX_EMU_DISPLAY_INDIVIDUAL) return false;
        for (bool c : planeChosen)
            if (c) return true;
        return false;
    }
};

Model model;

// Bytes of one pixel of each data format, as vx.h lists them.
int formatBytes(unsigned format) {
    switch (format) {
    case 68: case 69: case 76: case 77: return 3;
    case 70: case 71: case 72: case 73: case 74: case 75: case 78: case 79: return 4;
    case 80: return 2;
    case 81: return 1;
    default: return 0;
    }
}

bool planeMode(int mode) { return mode == VX_RENDER_SUB_PLANE || mode == VX_RENDER_FULL_PLANE; }
bool blockMode(int mode) { return mode == VX_RENDER_SUB_BLOCK || mode == VX_RENDER_FULL_BLOCK; }

bool inside(int origin, int extent, int limit) {
    return origin >= 0 && extent >= 1 && (long long)origin + extent <= limit;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A set of acceptable statuses.
struct Expect {
    unsigned mask = 0;
    static Expect only(unsigned status) { return Expect{1u << status}; }
    Expect &also(unsigned status) {
        mask |= 1u << status;
        return *this;
    }
    bool allows(unsigned status) const { return status < 32 && (mask >> status & 1u); }
};

void expectStatus(unsigned status, Expect e) {
    if (!e.allows(status)) {
        std::fprintf(stderr, "vxfuzz: status %u, expected mask 0x%x\n", status, e.mask);
        std::abort();
    }
}

// ---- Frames -----------------------------------------------------------------------------------

// A buffer of exactly `bytes` bytes, filled by repeating a unit taken from the input (or a
// seeded pattern), so that a read past its end is caught.
struct Frame {
    std::uint8_t *bytes = nullptr;
    std::size_t size = 0;

    Frame() = default;
    Frame(const Frame &) = delete;
    Frame &operator=(const Frame &) = delete;
    ~Frame() { std::free(bytes); }

    void allocate(std::size_t n, Calls &in, bool fill) {
        size = n;
        bytes = static_cast<std::uint8_t *>(std::malloc(n ? n : 1));
        VXFUZZ_CHECK(bytes != nullptr);
        if (!fill || n == 0) return;
        std::uint8_t unit[32];
        std::size_t unitSize = in.byte() % 33;
        if (unitSize == 0) {
            const std::uint32_t seed = in.raw32();
            for (int i = 0; i < 8; ++i) {
                const std::uint32_t w = vxfuzz::patternWord(seed, i);
                std::memcpy(unit + 4 * i, &w, 4);
            }
            unitSize = 32;
        } else {
            for (std::size_t i = 0; i < unitSize; ++i) unit[i] = in.byte();
        }
        std::size_t done = std::min(unitSize, n);
        std::memcpy(bytes, unit, done);
        while (done < n) {
            const std::size_t step = std::min(done, n - done);
            std::memcpy(bytes + done, bytes, step);
            done += step;
        }
    }
};

// ---- The frame callback ----------------------------------------------------------------------

// What the callback is shown and does: it checks the words, may rewrite them, and may run a
// short program of calls of its own (taken from the input when it was installed).
struct CallbackPlan {
    bool rewrite = false;
    std::uint32_t mask = 0;
    std::vector<std::uint8_t> program;
};

CallbackPlan plan;
int callbackCalls = 0;
// Set by the harness around a conversion it expects to reach the callback.
const std::uint8_t *expectedFrame = nullptr; // format 75: the words must be these
unsigned expectedFormat = 0;
std::ptrdiff_t expectedPixels = 0;
int nesting = 0;

void run(Calls &in);

void frameCallback(unsigned int *words) {
    ++callbackCalls;
    VXFUZZ_CHECK(words != nullptr && nesting == 0 && expectedPixels > 0);
    const std::size_t n = std::size_t(expectedPixels);
    if (expectedFormat == VX_FORMAT_MVD32 && expectedFrame) {
        VXFUZZ_CHECK(std::memcmp(words, expectedFrame, n * 4) == 0);
    } else if (expectedFormat >= VX_FORMAT_RGB_Z16 && expectedFormat <= VX_FORMAT_RGBP) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t w = words[i];
            // Colour bytes carry five bits; bit 10 is zero.
            VXFUZZ_CHECK((w & 0x07070400u) == 0);
            const unsigned z = w & 0x3ffu, planeIndex = z >> 5, fraction = z & 31u;
            if (expectedFormat == VX_FORMAT_RGBP) {
                VXFUZZ_CHECK(fraction == 0);
            } else {
                VXFUZZ_CHECK(planeIndex <= 19);
                VXFUZZ_CHECK(planeIndex < 19 || fraction == 0);
            }
        }
    }
    if (plan.rewrite)
        for (std::size_t i = 0; i < n; ++i) words[i] ^= plan.mask + std::uint32_t(i);
    if (!plan.program.empty()) {
        const std::vector<std::uint8_t> program = plan.program; // the program may replace it
        ++nesting;
        Calls nested(program.data(), program.size());
        run(nested);
        --nesting;
    }
}

void installCallback(Calls &in, bool hidden) {
    const std::uint8_t kind = in.byte();
    VXframecallback fn = nullptr;
    if (kind % 4 != 0) {
        fn = frameCallback;
        plan.rewrite = kind & 4;
        plan.mask = plan.rewrite ? in.raw32() : 0;
        plan.program.clear();
        if (kind & 8) {
            const int length = in.byte() % 48;
            for (int i = 0; i < length; ++i) plan.program.push_back(in.byte());
        }
    }
    expectStatus(hidden ? vxSetHiddenCallBackFunction(fn) : vxSetCallBackFunction(fn),
                 Expect::only(VX_OK));
    model.callback = fn != nullptr;
}

// ---- Calls ------------------------------------------------------------------------------------

void messageHandler(const char *caption, const char *text) {
    VXFUZZ_CHECK(caption != nullptr && text != nullptr);
}
void otherMessageHandler(const char *caption, const char *text) {
    VXFUZZ_CHECK(caption != nullptr && text != nullptr);
}

// A file of this process (a plain array: it must outlive the exit handler that removes it).
const char *snapshotPath() {
    static char path[64];
    if (!path[0]) std::snprintf(path, sizeof path, "/tmp/vxfuzz-snapshot-%d.png", int(getpid()));
    return path;
}

void doInitialise(int request) {
    const unsigned status = vxInitialize(request);
    if (model.initialised) {
        expectStatus(status, Expect::only(VX_ERR_ALREADY_INITIALIZED));
        return;
    }
    expectStatus(status, Expect::only(VX_OK));
    model.initialise(request);
}

void doShutdown() {
    expectStatus(vxShutdown(), Expect::only(VX_OK));
    model.initialised = false;
}

// vxGet with a guarded buffer: exactly the id's width is written, nothing on a refusal.
void doGet(unsigned id, bool nullOut) {
    constexpr std::uint8_t kGuard = 0xA5;
    std::uint8_t out[16];
    std::memset(out, kGuard, sizeof out);
    const unsigned status = vxGet(id, nullOut ? nullptr : out);
    int width = 4;
    bool known = true;
    switch (id) {
    case 250: case 251: case 253: case 300: case 301: case 302: case 303: case 308: case 309:
    case 310: case 311: case 312: case 313: case 314: case 315: case 316: case 317: case 320:
    case 321: case 322: case 999: width = 4; break;
    case 304: case 305: width = 1; break;
    case 306: case 307: width = 2; break;
    case 318: case 319: width = 8; break;
    default: known = false;
    }
    if (!known || nullOut) {
        expectStatus(status, Expect::only(VX_ERR_INVALID_ARGUMENT));
        for (std::uint8_t b : out) VXFUZZ_CHECK(b == kGuard);
        return;
    }
    expectStatus(status, Expect::only(VX_OK));
    for (int i = width; i < 16; ++i) VXFUZZ_CHECK(out[i] == kGuard);
    int i32;
    std::memcpy(&i32, out, 4);
    float f32;
    std::memcpy(&f32, out, 4);
    double f64;
    std::memcpy(&f64, out, 8);
    const Model &m = model;
    switch (id) {
    case 250: VXFUZZ_CHECK(i32 == m.swapOnWrite); break;
    case 251: VXFUZZ_CHECK(i32 == m.clearOnSwap); break;
    case 253: VXFUZZ_CHECK(i32 == m.linearize); break;
    case 300: VXFUZZ_CHECK(i32 == m.method); break;
    case 301: VXFUZZ_CHECK(i32 == VX_PLANE_WIDTH); break;
    case 302: VXFUZZ_CHECK(i32 == VX_PLANE_HEIGHT); break;
    case 303: VXFUZZ_CHECK(i32 == VX_NUM_PLANES); break;
    case 304: if (m.method == VX_DEPTHSCAN_FIXED) VXFUZZ_CHECK(out[0] == m.userLo8); break;
    case 305: if (m.method == VX_DEPTHSCAN_FIXED) VXFUZZ_CHECK(out[0] == m.userHi8); break;
    case 306:
    case 307:
        if (m.method == VX_DEPTHSCAN_FIXED) {
            std::uint16_t v;
            std::memcpy(&v, out, 2);
            VXFUZZ_CHECK(v == (id == 306 ? m.userLo16 : m.userHi16));
        }
        break;
    case 308: VXFUZZ_CHECK(sameBits(f32, m.gamma)); break;
    case 309: VXFUZZ_CHECK(i32 == m.mode); break;
    case 310: VXFUZZ_CHECK(i32 == (m.initialised ? 1 : 0)); break;
    case 311: VXFUZZ_CHECK(i32 == m.capacity); break;
    case 312: VXFUZZ_CHECK(unsigned(i32) == m.minFunc.first); break;
    case 313: VXFUZZ_CHECK(unsigned(i32) == m.minFunc.second); break;
    case 314: VXFUZZ_CHECK(unsigned(i32) == m.minFunc.third); break;
    case 315: VXFUZZ_CHECK(unsigned(i32) == m.maxFunc.first); break;
    case 316: VXFUZZ_CHECK(unsigned(i32) == m.maxFunc.second); break;
    case 317: VXFUZZ_CHECK(unsigned(i32) == m.maxFunc.third); break;
    case 318: VXFUZZ_CHECK(sameBits(f64, m.nearPlane)); break;
    case 319: VXFUZZ_CHECK(sameBits(f64, m.farPlane)); break;
    case 320: VXFUZZ_CHECK(unsigned(i32) == m.format); break;
    case 321: VXFUZZ_CHECK(sameBits(f32, m.contrast)); break;
    case 322: VXFUZZ_CHECK(sameBits(f32, m.brightness)); break;
    case 999: VXFUZZ_CHECK(i32 == 0); break; // every input starts after a vxInitialize
    }
}

void doGetDataFormatSize(int format, bool nullOut) {
    int out[2] = {-7, -7};
    const unsigned status = vxGetDataFormatSize(format, nullOut ? nullptr : out);
    VXFUZZ_CHECK(out[1] == -7);
    if (nullOut || format < 68 || format > 101) {
        expectStatus(status, Expect::only(VX_ERR_INVALID_ARGUMENT));
        VXFUZZ_CHECK(out[0] == -7);
        return;
    }
    expectStatus(status, Expect::only(VX_OK));
    const int want = format <= 81 ? formatBytes(unsigned(format)) : format == 100 ? 1
                                                                   : format == 101 ? 2
                                                                                   : 0;
    VXFUZZ_CHECK(out[0] == want);
}

int readMode(Calls &in) {
    const std::uint8_t s = in.byte();
    if (s < 240) return 400 + s % 6; // 400 to 405: the four modes and their neighbours
    return in.integer();
}

// vxSetRenderMode's documented status; on success the model takes the new region.
Expect setRenderModeExpect(int mode, int x, int y, int z, int w, int h, int d, Region &next) {
    next = model.region;
    // From the frame callback: the frame being converted keeps its region.
    if (nesting > 0) return Expect::only(VX_ERR_UNKNOWN);
    switch (mode) {
    case VX_RENDER_SUB_PLANE:
        if (!inside(x, w, VX_PLANE_WIDTH) || !inside(y, h, VX_PLANE_HEIGHT))
            return Expect::only(VX_ERR_OUT_OF_RANGE);
        next = {x, y, model.region.z, w, h, 0, (long long)w * h};
        return Expect::only(VX_OK);
    case VX_RENDER_FULL_PLANE:
        next = {0, 0, 0, VX_PLANE_WIDTH, VX_PLANE_HEIGHT, 0, VX_PLANE_PIXELS};
        return Expect::only(VX_OK);
    case VX_RENDER_SUB_BLOCK:
        if (!inside(x, w, VX_PLANE_WIDTH) || !inside(y, h, VX_PLANE_HEIGHT) ||
            !inside(z, d, VX_NUM_PLANES))
            return Expect::only(VX_ERR_OUT_OF_RANGE);
        next = {x, y, z, w, h, d, (long long)w * h * d};
        return Expect::only(VX_OK);
    case VX_RENDER_FULL_BLOCK:
        next = {0, 0, 0, VX_PLANE_WIDTH, VX_PLANE_HEIGHT, VX_NUM_PLANES, VX_VOLUME_PIXELS};
        return Expect::only(VX_OK);
    default:
        return Expect::only(VX_ERR_INVALID_ARGUMENT);
    }
}

// vxRenderBuffer's documented status for the model's state (several when more than one
// refusal applies, as the header does not order them).
Expect renderExpect(bool haveData, bool haveDepth) {
    const unsigned f = model.format;
    const bool plane = planeMode(model.mode), block = blockMode(model.mode);
    if ((plane && !(f >= 68 && f <= 75)) || (block && !(f >= 75 && f <= 81)) || (!plane && !block))
        return Expect::only(VX_ERR_INVALID_FORMAT);
    Expect e;
    if (!model.initialised) e.also(VX_ERR_UNKNOWN);
    if (!haveData || (f <= 71 && !haveDepth)) e.also(VX_ERR_INVALID_ARGUMENT);
    if (e.mask) return e;
    // From the frame callback, whose words are still to be handed off.
    if (nesting > 0) return Expect::only(VX_ERR_UNKNOWN);
    if (plane && f <= 73 && model.method == VX_DEPTHSCAN_UNSUPPORTED)
        return Expect::only(VX_ERR_DEPTH_SCAN_METHOD);
    return Expect::only(VX_OK);
}

// The frame is checked to be as the caller left it, apart from what the header allows the
// conversion to change, when it is small enough to copy.
constexpr std::size_t kCompareLimit = 4u << 20;

constexpr std::size_t kLargeFrame = 16u << 20;
constexpr int kLargeFramesPerRun = 2;
int largeFrames = 0;

void render(Calls &in, bool withMode) {
    const Model saved = model;
    int mode = model.mode, x = 0, y = 0, z = 0, w = 0, h = 0, d = 0;
    Region next = model.region;
    Expect expect = Expect::only(VX_OK);
    if (withMode) {
        mode = readMode(in);
        x = in.integer(), y = in.integer(), z = in.integer();
        w = in.integer(), h = in.integer(), d = in.integer();
        expect = setRenderModeExpect(mode, x, y, z, w, h, d, next);
    }
    // vxRender converts only when its render mode was accepted.
    const bool modeOk = expect.allows(VX_OK);
    const std::uint8_t choice = in.byte();
    const bool haveData = (choice & 7) != 0;
    const bool haveDepth = (choice & 0x38) != 0;
    if (modeOk) {
        model.mode = mode, model.region = next;
        expect = renderExpect(haveData, haveDepth);
        model = saved;
    }
    // Whether the library may read the frame: then it is filled and compared afterwards.
    const bool reads = expect.allows(VX_OK) || expect.allows(VX_ERR_DEPTH_SCAN_METHOD);

    // The frame and depth buffer, exactly as the region and the format require (nothing when
    // the mode was refused).
    const unsigned format = model.format;
    const bool depthFormat = format >= 68 && format <= 71;
    const std::size_t pixels = modeOk ? std::size_t(next.pixels) : 0;
    const std::size_t frameBytes = pixels * std::size_t(formatBytes(format));
    // A large frame takes a good part of a second to make, convert and store; a few a run reach
    // everything that large frames reach.
    if (reads && haveData && frameBytes > kLargeFrame && ++largeFrames > kLargeFramesPerRun)
        return;
    Frame frame, depth;
    if (haveData) frame.allocate(frameBytes, in, reads);
    if (haveDepth) depth.allocate(depthFormat ? pixels * 2 : 0, in, reads);
    std::vector<std::uint8_t> before;
    if (reads && haveData && frameBytes <= kCompareLimit)
        before.assign(frame.bytes, frame.bytes + frameBytes);

    const bool plane = planeMode(mode);
    const bool callbackOn = model.callback;
    const unsigned userHi16 = model.userHi16;
    const int method = model.method;
    const int callsBefore = callbackCalls;
    expectedFormat = format;
    expectedPixels = std::ptrdiff_t(pixels);
    expectedFrame = format == VX_FORMAT_MVD32 ? frame.bytes : nullptr;
    // The model takes the new region before the conversion runs: its callback may look.
    if (withMode && modeOk) model.mode = mode, model.region = next;
    unsigned short *depthWords = haveDepth ? reinterpret_cast<unsigned short *>(depth.bytes) : nullptr;
    const void *frameBytesPtr = haveData ? frame.bytes : nullptr;
    const unsigned status = withMode ? vxRender(mode, x, y, z, w, h, d, frameBytesPtr, depthWords)
                                     : vxRenderBuffer(frameBytesPtr, depthWords);
    expectedFrame = nullptr;
    expectedPixels = 0;

    if (expect.allows(VX_OK) && nesting == 0 && plane && callbackOn) {
        VXFUZZ_CHECK(callbackCalls == callsBefore + 1);
        // A callback that shut the library down took the scratch buffers with it; one that
        // initialised it again gave new ones.
        expectStatus(status, Expect::only(model.initialised ? VX_OK : VX_ERR_UNKNOWN));
    } else {
        VXFUZZ_CHECK(callbackCalls == callsBefore);
        expectStatus(status, expect);
    }
    if (status == VX_OK && model.initialised) model.drawn = true;

    // The caller's frame: unchanged, except that method 203 zeroes the cut pixels of formats
    // 68 to 71, whose depth then holds the far bound.
    if (!before.empty()) {
        const std::size_t bpp = std::size_t(formatBytes(format));
        // (the depth pass runs before the callback, which may shut the library down)
        const bool blanking = expect.allows(VX_OK) && plane && depthFormat &&
                              method == VX_DEPTHSCAN_BLANK_FAR;
        for (std::size_t i = 0; i < frameBytes; i += bpp) {
            if (std::memcmp(before.data() + i, frame.bytes + i, bpp) == 0) continue;
            VXFUZZ_CHECK(blanking);
            for (std::size_t k = 0; k < bpp; ++k) VXFUZZ_CHECK(frame.bytes[i + k] == 0);
            std::uint16_t dv;
            std::memcpy(&dv, depth.bytes + (i / bpp) * 2, 2);
            VXFUZZ_CHECK(dv == userHi16);
        }
    }
}

int readFlagId(Calls &in) {
    const std::uint8_t s = in.byte();
    return s < 240 ? 249 + s % 6 : in.integer();
}

unsigned readDepthValue(Calls &in) {
    const std::uint8_t s = in.byte();
    return s < 240 ? 204u + s % 8 : unsigned(in.integer());
}

int readMenuId(Calls &in) {
    const std::uint8_t s = in.byte();
    int id = s < 240 ? 40000 + s % 44 : in.integer();
    if (id == 40036) id = 40035; // "Exit" would end the process
    return id;
}

bool menuHandles(int id) {
    switch (id) {
    case 40002: case 40003: case 40004: case 40006: case 40007: case 40008: case 40030:
    case 40032: case 40033: case 40034: case 40035: case 40037: case 40038: case 40039:
    case 40040: return true;
    default: return id >= 40010 && id <= 40029;
    }
}

void doMenu(int id) {
    const unsigned status = vxEmuRunMenuCommand(id);
    if (!model.initialised) {
        expectStatus(status, Expect::only(VX_ERR_UNKNOWN));
        return;
    }
    if (!menuHandles(id)) {
        expectStatus(status, Expect::only(VX_ERR_INVALID_ARGUMENT));
        return;
    }
    expectStatus(status, Expect::only(VX_OK));
    switch (id) {
    case 40004: model.displayMode = VX_EMU_DISPLAY_NORMAL; break;
    case 40006: model.displayMode = VX_EMU_DISPLAY_INDIVIDUAL; break;
    case 40007: model.displayMode = VX_EMU_DISPLAY_FLAT; break;
    case 40008: model.displayMode = VX_EMU_DISPLAY_NONE; break;
    case 40032: model.boundingBox = !model.boundingBox; break;
    default:
        if (id >= 40010 && id <= 40029) model.planeChosen[id - 40010] = !model.planeChosen[id - 40010];
    }
}

// vxEmuGetSnapshot with room for exactly `capacity` bytes (or none).
void getSnapshot(Calls &in) {
    const std::uint8_t s = in.byte();
    int capacity = in.integer();
    if (capacity > (4 << 20)) capacity %= 4 << 20;
    const bool nullRgb = s & 1, nullWidth = (s & 6) == 6, nullHeight = (s & 24) == 24;
    Frame rgb;
    rgb.allocate(capacity > 0 ? std::size_t(capacity) : 1, in, false);
    std::memset(rgb.bytes, 0x5a, rgb.size);
    int width = -7, height = -7;
    const unsigned status = vxEmuGetSnapshot(nullRgb ? nullptr : rgb.bytes, capacity,
                                             nullWidth ? nullptr : &width,
                                             nullHeight ? nullptr : &height);
    constexpr int kWidth = 800, kHeight = 600; // the offscreen drawing area
    const bool fits = nullRgb || (long long)capacity >= (long long)kWidth * kHeight * 3;
    Expect e;
    if (nullWidth || nullHeight) e.also(VX_ERR_INVALID_ARGUMENT);
    if (!model.initialised || !model.drawn) e.also(VX_ERR_UNKNOWN);
    if (!e.mask) e = Expect::only(fits ? VX_OK : VX_ERR_OUT_OF_RANGE);
    expectStatus(status, e);
    if (status == VX_OK || status == VX_ERR_OUT_OF_RANGE) {
        VXFUZZ_CHECK(width == kWidth && height == kHeight);
    } else {
        VXFUZZ_CHECK(width == -7 && height == -7);
    }
    // Nothing is copied unless it all fits.
    if (status != VX_OK || nullRgb)
        for (std::size_t i = 0; i < rgb.size; ++i) VXFUZZ_CHECK(rgb.bytes[i] == 0x5a);
}

// Runs the calls of `in` until it is used up.
void run(Calls &in) {
    while (!in.done()) {
        const std::uint8_t op = in.byte();
        switch (op % 40) {
        case 0: doInitialise(in.integer()); break;
        case 1: doShutdown(); break;
        case 2: {
            const int mode = readMode(in);
            const int x = in.integer(), y = in.integer(), z = in.integer();
            const int w = in.integer(), h = in.integer(), d = in.integer();
            Region next;
            const Expect e = setRenderModeExpect(mode, x, y, z, w, h, d, next);
            const unsigned status = vxSetRenderMode(mode, x, y, z, w, h, d);
            expectStatus(status, e);
            if (status == VX_OK) model.mode = mode, model.region = next;
            break;
        }
        case 3: case 4: render(in, false); break;
        case 5: render(in, true); break;
        case 6:
            expectStatus(vxSwapBuffers(), Expect::only(VX_OK));
            if (model.initialised) model.drawn = true;
            break;
        case 7:
            expectStatus(vxClear(), Expect::only(VX_OK));
            if (model.initialised) model.drawn = true;
            break;
        case 8: {
            const int id = readFlagId(in), value = in.integer();
            const unsigned status = vxSetFlag(id, value);
            if (id < 250 || id > 253) {
                expectStatus(status, Expect::only(VX_ERR_INVALID_ARGUMENT));
                break;
            }
            expectStatus(status, Expect::only(VX_OK));
            if (id == 250) model.swapOnWrite = value;
            if (id == 251) model.clearOnSwap = value;
            if (id == 253) model.linearize = value;
            break;
        }
        case 9: case 10: {
            const std::uint8_t s = in.byte();
            const unsigned format = s < 240 ? 66u + s % 18 : unsigned(in.integer());
            const unsigned status = vxSetDataFormat(format);
            if (format >= 68 && format <= 81) {
                expectStatus(status, Expect::only(VX_OK));
                model.format = format;
            } else {
                expectStatus(status, Expect::only(VX_ERR_INVALID_FORMAT));
            }
            break;
        }
        case 11: {
            const std::uint8_t s = in.byte();
            const int format = s < 240 ? 66 + s % 38 : in.integer();
            doGetDataFormatSize(format, (s & 0x40) && (s & 0x80));
            break;
        }
        case 12: case 13: {
            const std::uint8_t s = in.byte();
            unsigned id;
            if (s < 200) id = 298 + s % 26;          // 298 to 323
            else if (s < 220) id = 249 + s % 6;      // the flags
            else if (s < 230) id = 999;
            else id = unsigned(in.integer());
            doGet(id, s == 255 || (s >= 230 && (in.byte() & 1)));
            break;
        }
        case 14: {
            const double n = in.real64(), f = in.real64();
            const unsigned status = vxSetNearFarClipPlanes(n, f);
            if (n < 0 || f < 0 || n == f) {
                expectStatus(status, Expect::only(VX_ERR_INVALID_ARGUMENT));
            } else {
                expectStatus(status, Expect::only(VX_OK));
                model.nearPlane = n, model.farPlane = f;
            }
            break;
        }
        case 15: case 16: {
            const unsigned a = readDepthValue(in), b = readDepthValue(in), c = readDepthValue(in);
            const bool valid = (a == 205 || a == 206) && (b >= 207 && b <= 209) && (c == 209 || c == 210);
            const unsigned status = (op % 40 == 15) ? vxSetMinDepthFunc(a, b, c) : vxSetMaxDepthFunc(a, b, c);
            if (!valid) {
                expectStatus(status, Expect::only(VX_ERR_INVALID_ARGUMENT));
                break;
            }
            expectStatus(status, Expect::only(VX_OK));
            (op % 40 == 15 ? model.minFunc : model.maxFunc) = Func{a, b, c};
            model.selectMethod();
            break;
        }
        case 17: {
            const std::uint8_t which = in.byte();
            const unsigned v = unsigned(in.integer());
            switch (which % 4) {
            case 0: expectStatus(vxSetMinDepths((unsigned short)v), Expect::only(VX_OK)); model.userLo16 = v & 0xffff; break;
            case 1: expectStatus(vxSetMaxDepths((unsigned short)v), Expect::only(VX_OK)); model.userHi16 = v & 0xffff; break;
            case 2: expectStatus(vxSetMinDepthz((unsigned char)v), Expect::only(VX_OK)); model.userLo8 = v & 0xff; break;
            case 3: expectStatus(vxSetMaxDepthz((unsigned char)v), Expect::only(VX_OK)); model.userHi8 = v & 0xff; break;
            }
            break;
        }
        case 18: {
            const float g = in.real32();
            const unsigned status = vxSetGammaFactor(g);
            if (g < 0) {
                expectStatus(status, Expect::only(VX_ERR_INVALID_ARGUMENT));
            } else {
                expectStatus(status, Expect::only(VX_OK));
                model.gamma = g;
            }
            break;
        }
        case 19: {
            const float c = in.real32();
            expectStatus(vxSetContrast(c), Expect::only(VX_OK));
            model.contrast = c;
            break;
        }
        case 20: {
            const float b = in.real32();
            expectStatus(vxSetBrightnessOffset(b), Expect::only(VX_OK));
            model.brightness = b;
            break;
        }
        case 21: installCallback(in, false); break;
        case 22: installCallback(in, true); break;
        case 23: expectStatus(vxGlobalReset(), Expect::only(VX_OK)); break;
        case 24: {
            const int a = in.integer(), b = in.integer();
            expectStatus(vxGetLastHardwareError(a, b), Expect::only(VX_OK));
            break;
        }
        case 25: VXFUZZ_CHECK(vxEmuProcessMessages() == (model.initialised ? 1 : 0)); break;
        case 26: {
            const std::uint8_t s = in.byte();
            const int store = s < 240 ? s % 4 - 1 : in.integer();
            const std::uint8_t t = in.byte();
            const int plane = t < 240 ? t % 23 - 1 : in.integer();
            const bool nullRgb = in.byte() % 8 == 0;
            Frame rgb;
            if (!nullRgb) rgb.allocate(std::size_t(VX_PLANE_PIXELS) * 3, in, false);
            const unsigned status = vxEmuReadPlane(store, plane, nullRgb ? nullptr : rgb.bytes);
            if (!model.initialised)
                expectStatus(status, Expect::only(VX_ERR_UNKNOWN));
            else if ((store != 0 && store != 1) || plane < 0 || plane >= 20 || nullRgb)
                expectStatus(status, Expect::only(VX_ERR_INVALID_ARGUMENT));
            else
                expectStatus(status, Expect::only(VX_OK));
            break;
        }
        case 27: {
            const std::uint8_t s = in.byte() % 5;
            const char *tmp = snapshotPath();
            const char *path = s == 0 ? nullptr
                               : s == 1 ? tmp
                               : s == 2 ? "/nonexistent-vxfuzz/snapshot.png"
                               : s == 3 ? "/dev/full"
                                        : "/tmp";
            const unsigned status = vxEmuSaveSnapshot(path);
            if (!model.initialised) expectStatus(status, Expect::only(VX_ERR_UNKNOWN));
            else if (!path) expectStatus(status, Expect::only(VX_ERR_INVALID_ARGUMENT));
            else if (!model.drawn) expectStatus(status, Expect::only(VX_ERR_UNKNOWN));
            else if (s == 1) expectStatus(status, Expect::only(VX_OK));
            else if (s == 3) expectStatus(status, Expect::only(VX_ERR_IMAGE_WRITE));
            else expectStatus(status, Expect::only(VX_ERR_FILE_OPEN));
            break;
        }
        case 28: {
            const std::uint8_t s = in.byte() % 3;
            vxEmuSetMessageHandler(s == 0 ? messageHandler : s == 1 ? otherMessageHandler : nullptr);
            break;
        }
        case 29: case 30: case 31: doMenu(readMenuId(in)); break;
        case 32: {
            const float e = in.real32(), ax = in.real32(), ay = in.real32(), az = in.real32();
            expectStatus(vxEmuSetCamera(e, ax, ay, az),
                         Expect::only(model.initialised ? VX_OK : VX_ERR_UNKNOWN));
            break;
        }
        case 33: {
            const int on = in.integer();
            expectStatus(vxEmuSetOffscreen(on),
                         Expect::only(model.initialised ? VX_ERR_ALREADY_INITIALIZED : VX_OK));
            break;
        }
        case 34:
            VXFUZZ_CHECK(vxEmuUpdateDisplay() == 0);
            if (model.initialised) model.drawn = true;
            break;
        case 35: getSnapshot(in); break;
        default: break; // 36 to 39: nothing, so that a byte can be spent without a call
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The emulator runs offscreen whatever vxEmuSetOffscreen is told.
    unsetenv("DISPLAY");
    vxEmuSetOffscreen(1);
    std::atexit([] { std::remove(snapshotPath()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Calls in(data, size);
    // A fresh library: the header byte chooses the display and the capacity.
    vxEmuSetMessageHandler(messageHandler);
    vxShutdown();
    const std::uint8_t header = in.byte();
    const int capacity = in.integer();
    vx::emu::camera() = vx::emu::Camera{};
    callbackCalls = 0;
    largeFrames = 0;
    nesting = 0;
    plan = CallbackPlan{};
    model = Model{};
    model.initialised = false;
    doInitialise(capacity);
    if ((header & 7) != 7) {
        // Mostly no drawing: "No Display", or "Individual Display" with nothing chosen and no
        // outline, which still stores every frame.
        if (header & 0x80) {
            doMenu(40006);
            doMenu(40032);
        } else {
            doMenu(40008);
        }
    }
    run(in);
    vxSetCallBackFunction(nullptr);
    return 0;
}
