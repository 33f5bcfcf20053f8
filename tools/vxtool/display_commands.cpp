// vxtool view FILE and vxtool snapshot FILE OUT.png: a file shown by the display emulator, in
// its window or rendered offscreen into a PNG file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "vxUtil.h"
#include "vxtool.h"

namespace vxtool {

namespace {

// The options shared by view and snapshot; help() puts this text between a command's own heading
// and its extra lines.
const char *kViewOptionsHelp =
    "  --view NAME        front, right (the emulator's menu views), left, back, top, bottom\n"
    "  --camera Z,AX,AY,AZ  eye distance and the volume's turn about x, y, z in degrees\n"
    "                     (the front view is 3,0,0,0); applied after --view\n"
    "  --display MODE     normal, flat (all planes on one), individual, none\n"
    "  --planes LIST      planes shown by the individual mode, such as 0,5,19\n"
    "                     (implies --display individual)\n"
    "  --no-box           do not draw the volume's red outline\n";

const char *kViewHelp =
    "usage: vxtool view [options] FILE\n"
    "\n"
    "Shows an MVD, TGA or RAW file in the emulator window until the window is closed.\n"
    "A volume (an MVD of one or more planes, a RAW file) goes straight into the planes; a\n"
    "one-plane MVD and a TGA frame are spread over the planes by their depth. Pictures larger\n"
    "than the display (1024 x 748 x 20) show their first part; smaller ones are centred.\n"
    "\n"
    "options:\n";
const char *kViewOnlyHelp = "  --seconds S        close the window after S seconds\n";

const char *kSnapshotHelp =
    "usage: vxtool snapshot [options] FILE OUT.png\n"
    "\n"
    "Renders an MVD, TGA or RAW file with the display emulator offscreen (no window and no\n"
    "display needed) and writes the emulator's picture, 800 x 600 pixels, as a PNG file.\n"
    "\n"
    "options:\n";

// Commands of the emulator's menu that the view options run.
constexpr int kMenuLookFromFront = 40002;
constexpr int kMenuLookFromRight = 40003;
constexpr int kMenuNormalDisplay = 40004;
constexpr int kMenuIndividualDisplay = 40006;
constexpr int kMenuFlatDisplay = 40007;
constexpr int kMenuNoDisplay = 40008;
constexpr int kMenuPlane0 = 40010; // "Plane n" is 40010 + n
constexpr int kMenuBoundingBox = 40032;

struct NamedView {
    const char *name;
    int menu;                  // a menu view, or 0
    float angleX, angleY, angleZ; // otherwise the camera, from the front distance
};
// Only "front" and "right" have a menu command. The other four names set the camera at the front
// distance with their turns, so "back" becomes vxEmuSetCamera(3, 0, 180, 0). The angles of "right"
// go unused because applyViewOptions uses angles only when menu is 0.
const NamedView kViews[] = {
    {"front", kMenuLookFromFront, 0, 0, 0}, {"right", kMenuLookFromRight, 0, -90, 0},
    {"left", 0, 0, 90, 0},                  {"back", 0, 0, 180, 0},
    {"top", 0, 90, 0, 0},                   {"bottom", 0, -90, 0, 0},
};
constexpr float kFrontEyeZ = 3.0f;

struct NamedDisplay {
    const char *name;
    int menu;
};
const NamedDisplay kDisplays[] = {{"normal", kMenuNormalDisplay},
                                  {"flat", kMenuFlatDisplay},
                                  {"individual", kMenuIndividualDisplay},
                                  {"none", kMenuNoDisplay}};

// Options that take no value. kValued below lists the options that are followed by a value;
// runView adds "--seconds" to its own copy, and snapshot does not.
const std::vector<std::string> kFlags = {"--no-box"};
const std::vector<std::string> kValued = {"--view", "--camera", "--display", "--planes"};

// The view options, read and checked before the emulator starts.
struct ViewOptions {
    const NamedView *view = nullptr;
    bool hasCamera = false;
    float camera[4] = {};
    const NamedDisplay *display = nullptr;
    std::vector<int> planes;
    bool noBox = false;
};

// std::getline drops a trailing empty field, so one is added back. "1,2," gives "1", "2" and ""
// instead of two parts, and the empty field then reaches the number parser. An empty text gives no
// parts at all.
std::vector<std::string> splitCommas(const std::string &text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
    if (!text.empty() && text.back() == ',') parts.push_back("");
    return parts;
}

// Each name is looked up in its table, and a name that matches no entry ends in failUsage.
// --camera needs exactly four comma-separated numbers, so "3,0,0" is refused.
ViewOptions readViewOptions(const Arguments &a) {
    ViewOptions o;
    if (a.has("--view")) {
        std::string name = a.value("--view");
        for (const auto &v : kViews)
            if (name == v.name) o.view = &v;
        if (!o.view) failUsage("--view " + name, "expected front, right, left, back, top or bottom");
    }
    if (a.has("--camera")) {
        auto parts = splitCommas(a.value("--camera"));
        if (parts.size() != 4)
            failUsage("--camera " + a.value("--camera"), "expected EYEZ,ANGLEX,ANGLEY,ANGLEZ");
        for (int i = 0; i < 4; ++i) o.camera[i] = parseFloat(parts[i], "--camera");
        o.hasCamera = true;
    }
    if (a.has("--display")) {
        std::string name = a.value("--display");
        for (const auto &d : kDisplays)
            if (name == d.name) o.display = &d;
        if (!o.display) failUsage("--display " + name, "expected normal, flat, individual or none");
    }
    if (a.has("--planes")) {
        for (const auto &part : splitCommas(a.value("--planes"))) {
            // A plane must lie in 0 to VX_NUM_PLANES - 1, and repeats are dropped. For "5,5",
            // running the toggle twice would leave plane 5 as it was.
            int plane = parseInt(part, "--planes", 0, VX_NUM_PLANES - 1);
            if (std::find(o.planes.begin(), o.planes.end(), plane) == o.planes.end())
                o.planes.push_back(plane); // each menu command toggles: run it once a plane
        }
        // --planes alone chooses kDisplays[2], "individual". A --display given with it is kept,
        // even one other than individual.
        if (!o.display) o.display = &kDisplays[2];
    }
    o.noBox = a.has("--no-box");
    return o;
}

// What goes to the display: one frame in a data format, for a render mode and region.
struct Frame {
    unsigned format = 0;
    int mode = 0;
    int x = 0, y = 0, z = 0, width = 0, height = 0, depth = 0;
    // Shares the loaded picture's block, so nothing is copied; data() uses this when it is set and
    // cut otherwise.
    std::shared_ptr<const unsigned char> whole; // the picture's block, shown as it is
    std::vector<unsigned char> cut; // or the part shown of a picture larger than the volume
    const unsigned char *data() const { return whole ? whole.get() : cut.data(); }
};

// A RAW file, or an MVD with depth above 0, goes in as a block of planes; a TGA or a one-plane MVD
// goes in as one plane. Each dimension is clamped to the display and the result is centred. An 800
// x 600 TGA gets x = (1024 - 800) / 2 = 112, y = (748 - 600) / 2 = 74, z = 0 and the SUB_PLANE
// mode. Only a frame that fills the plane, and for a block every plane too, uses a FULL mode.
Frame frameFor(const Picture &p, const char *command) {
    if (p.width == 0 || p.height == 0)
        fail(VX_ERR_OUT_OF_RANGE, p.path, "the picture is empty; nothing to show");
    bool block = p.kind == FileKind::Raw || p.depth > 0;
    Frame f;
    f.format = p.format;
    f.width = std::min(p.width, VX_PLANE_WIDTH);
    f.height = std::min(p.height, VX_PLANE_HEIGHT);
    f.depth = block ? std::min(p.planes(), VX_NUM_PLANES) : 1;
    // Centred in the volume.
    f.x = (VX_PLANE_WIDTH - f.width) / 2;
    f.y = (VX_PLANE_HEIGHT - f.height) / 2;
    f.z = block ? (VX_NUM_PLANES - f.depth) / 2 : 0;
    bool whole = f.width == VX_PLANE_WIDTH && f.height == VX_PLANE_HEIGHT &&
                 (!block || f.depth == VX_NUM_PLANES);
    f.mode = block ? (whole ? VX_RENDER_FULL_BLOCK : VX_RENDER_SUB_BLOCK)
                   : (whole ? VX_RENDER_FULL_PLANE : VX_RENDER_SUB_PLANE);
    // When no dimension was clamped, the frame points straight at the picture's block.
    if (f.width == p.width && f.height == p.height && f.depth == p.planes()) {
        f.whole = p.block;
        return f;
    }
    std::fprintf(stderr, "vxtool: %s: %s: showing its first %d x %d x %d of %d x %d x %d\n",
                 command, p.path.c_str(), f.width, f.height, f.depth, p.width, p.height,
                 p.planes());
    // Otherwise the part starting at 0,0,0 is copied into cut, so a larger picture shows its first
    // part rather than a centred one. cut is sized width x height x depth x bytesPerPixel.
    f.cut.resize(std::size_t(f.width) * f.height * f.depth * std::size_t(p.bytesPerPixel));
    check(vxUtilCopySubBuffer(int(p.format), p.width, p.height, p.planes(), p.pixels(), 0, 0,
                              0, f.width, f.height, f.depth, f.cut.data()),
          p.path);
    return f;
}

// Receives the emulator's messages and prints them to stderr; a null caption or text prints as
// empty.
void reportMessage(const char *caption, const char *text) {
    std::fprintf(stderr, "vxtool: emulator: %s: %s\n", caption ? caption : "",
                 text ? text : "");
}

// The core library with its emulator, started for one command and shut down after it.
class EmulatorSession {
public:
    // The handler is set before vxInitialize so that messages raised during startup reach stderr.
    // Offscreen mode is chosen before initialising, and vxInitialize is given the frame's voxel
    // count, so frameFor must run first.
    EmulatorSession(bool offscreen, const Frame &frame) {
        vxEmuSetMessageHandler(reportMessage);
        if (offscreen) check(vxEmuSetOffscreen(1), "vxEmuSetOffscreen");
        check(vxInitialize(frame.width * frame.height * frame.depth), "vxInitialize");
    }
    // Shuts the library down before clearing the handler, so messages raised at shutdown are still
    // printed.
    ~EmulatorSession() {
        vxShutdown();
        vxEmuSetMessageHandler(nullptr);
    }
    // Not copyable, so vxShutdown runs once for each session.
    EmulatorSession(const EmulatorSession &) = delete;
    EmulatorSession &operator=(const EmulatorSession &) = delete;
};

void runMenu(int id) {
    check(vxEmuRunMenuCommand(id), "menu command " + std::to_string(id));
}

// The display mode is set before the plane toggles. The camera is set last, so --camera replaces
// whatever --view set, as the help text says.
void applyViewOptions(const ViewOptions &o) {
    if (o.display) runMenu(o.display->menu);
    for (int plane : o.planes) runMenu(kMenuPlane0 + plane);
    if (o.noBox) runMenu(kMenuBoundingBox);
    if (o.view && o.view->menu) runMenu(o.view->menu);
    if (o.view && !o.view->menu)
        check(vxEmuSetCamera(kFrontEyeZ, o.view->angleX, o.view->angleY, o.view->angleZ),
              "--view");
    if (o.hasCamera)
        check(vxEmuSetCamera(o.camera[0], o.camera[1], o.camera[2], o.camera[3]), "--camera");
}

// The data format is set before rendering so that vxRender reads f.data() in the frame's format.
void show(const Frame &f, const std::string &path) {
    check(vxSetDataFormat(f.format), path);
    check(vxRender(f.mode, f.x, f.y, f.z, f.width, f.height, f.depth, f.data(), nullptr),
          path);
    vxEmuUpdateDisplay(); // the picture now shows the final camera and stores
}

std::string help(const char *head, const char *extra) {
    return std::string(head) + kViewOptionsHelp + extra;
}

} // namespace

// seconds stays at -1 when --seconds is absent, which means no time limit. Options are checked
// before the file is loaded, so usage errors come first.
int runView(const std::vector<std::string> &args) {
    std::vector<std::string> valued = kValued;
    valued.push_back("--seconds");
    Arguments a(args, kFlags, valued);
    if (a.wantsHelp()) {
        std::fputs(help(kViewHelp, kViewOnlyHelp).c_str(), stdout);
        return kExitOk;
    }
    if (a.positional().size() != 1) failUsage("FILE", "give exactly one file");
    ViewOptions options = readViewOptions(a);
    float seconds = a.has("--seconds") ? parseFloat(a.value("--seconds"), "--seconds") : -1.0f;
    if (a.has("--seconds") && seconds < 0) failUsage("--seconds", "expected 0 or more");
#if !defined(_WIN32) // (Windows always has a screen)
    const char *display = std::getenv("DISPLAY");
    // Without DISPLAY, view fails only when no --seconds is given; with --seconds it goes ahead.
    if ((!display || !*display) && seconds < 0)
        fail(VX_ERR_INVALID_ARGUMENT, "DISPLAY is not set",
             "no window can open; vxtool snapshot renders without one");
#endif

    Picture picture = loadPicture(a.positional()[0]);
    Frame frame = frameFor(picture, "view");
    // Built after frameFor because it needs the frame's size. The session is shut down when
    // runView returns.
    EmulatorSession session(false, frame);
    applyViewOptions(options);
    show(frame, picture.path);

    auto start = std::chrono::steady_clock::now();
    // Handles window events every 10 ms until vxEmuProcessMessages returns 0 or the time is up.
    // With --seconds 0 the loop leaves after its first pass.
    while (vxEmuProcessMessages()) {
        std::chrono::duration<float> elapsed = std::chrono::steady_clock::now() - start;
        if (seconds >= 0 && elapsed.count() >= seconds) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return kExitOk;
}

int runSnapshot(const std::vector<std::string> &args) {
    Arguments a(args, kFlags, kValued);
    if (a.wantsHelp()) {
        std::fputs(help(kSnapshotHelp, "").c_str(), stdout);
        return kExitOk;
    }
    if (a.positional().size() != 2) failUsage("FILE OUT.png", "give a file and a PNG file");
    ViewOptions options = readViewOptions(a);
    const std::string &out = a.positional()[1];
    // extensionOf lowercases, so "OUT.PNG" passes. The name is checked before any file is loaded
    // or the emulator starts.
    if (extensionOf(out) != ".png") fail(VX_ERR_FILE_EXTENSION, out, "expected .png");

    Picture picture = loadPicture(a.positional()[0]);
    Frame frame = frameFor(picture, "snapshot");
    EmulatorSession session(true, frame);
    applyViewOptions(options);
    show(frame, picture.path);
    // Saved after show has updated the display, while the session is still open.
    check(vxEmuSaveSnapshot(out.c_str()), out);
    std::printf("wrote %s\n", out.c_str());
    return kExitOk;
}

} // namespace vxtool
