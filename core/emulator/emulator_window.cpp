// vxEmuOpenWindow, vxEmuShutdown, vxEmuDestroyWindow, the window procedure and the menu
// command handler, and where message boxes go.
#include "emulator/window.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>

#include "emulator/emulated_volume.h"
#include "emulator/emulator.h"
#include "emulator/gl_table.h"
#include "emulator/presentation.h"
#include "vx.h"

namespace vx::emu {

namespace {

constexpr const char *kWindowClass = "VXEmulator";
constexpr const char *kWindowTitle = "Voxtera Emulator";

// Null until vxEmuOpenWindow picks a platform and again after vxEmuShutdown. While it is null,
// check marks are dropped and the dialogs and context switches are skipped.
Platform *g_platform = nullptr;
void *g_module = nullptr;
// Remembers which display item carries the check mark, so that choosing another display mode can
// clear the old mark first.
int g_displayMenuItem = kMenuNormalDisplay;
// Set only by a Close message and cleared when a window opens. quitRequested reports it, which
// makes vxEmuProcessMessages return 0.
bool g_quitRequested = false;
// Decides both the platform vxEmuOpenWindow creates and where message boxes go before a window
// exists. vxEmuSetOffscreen changes it only before initialisation.
bool g_offscreenRequested = false;
MenuCommandObserver g_menuObserver = nullptr;
MessageHandler g_messageHandler = nullptr;

// The platform that shows message boxes now: the running one, else the screen if there is
// one (and offscreen was not asked for), else standard error.
Platform &messagePlatform() {
    if (g_platform) return *g_platform;
    if (!g_offscreenRequested)
        if (Platform *p = windowPlatform()) return *p;
    return offscreenPlatform();
}

// The module (shared library) that holds this code. Taken from the address of its own code
// rather than from its file name, so that programs that link the library's code directly find
// the library's resources in themselves.
void *findOwnModule() {
#if defined(_WIN32)
    HMODULE module = nullptr;
    // UNCHANGED_REFCOUNT takes no reference on the module, so the handle needs no later release.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&findOwnModule), &module))
        return nullptr;
    return module;
#else
    Dl_info info{};
    // dli_fbase is the load address of the object that holds findOwnModule, which serves as the
    // module handle here.
    if (dladdr(reinterpret_cast<void *>(&findOwnModule), &info) && info.dli_fbase)
        return info.dli_fbase;
    return nullptr;
#endif
}

// Gives the text shown when a context step fails. Done yields an empty string, but callers reach
// here only on failure.
const char *contextStepText(ContextStep step) {
    switch (step) {
    case ContextStep::DeviceContext:
        return "Can't Create A GL Device Context.";
    case ContextStep::PixelFormat:
        return "Can't Find A Suitable PixelFormat.";
    case ContextStep::SetPixelFormat:
        return "Can't Set The PixelFormat.";
    case ContextStep::CreateContext:
        return "Can't Create A GL Rendering Context.";
    case ContextStep::MakeCurrent:
        return "Can't Activate The GL Rendering Context.";
    case ContextStep::Framebuffer:
        return "Can't Draw Offscreen: The OpenGL Driver Has No Framebuffer Objects.";
    case ContextStep::Done:
        break;
    }
    return "";
}

void checkItem(int id, bool checked) {
    if (g_platform) g_platform->checkMenuItem(id, checked);
}

// Flips a flag and the item's check mark together.
template <typename Get, typename Set> void toggle(int id, Get get, Set set) {
    // Reads the flag's current value rather than the old check mark, so the mark follows the flag
    // even if it was changed some other way.
    const bool on = !get();
    set(on);
    checkItem(id, on);
}

} // namespace

// A handler, once set, receives every message box in place of the platform, and the icon is not
// passed to it.
void messageBox(const char *caption, const char *text, MessageIcon icon) {
    if (g_messageHandler)
        g_messageHandler(caption, text);
    else
        messagePlatform().messageBox(caption, text, icon);
}

Platform *activePlatform() {
    return g_platform;
}
void *emulatorModule() {
    return g_module;
}
bool quitRequested() {
    return g_quitRequested;
}
void setOffscreenRequested(bool on) {
    g_offscreenRequested = on;
}
bool offscreenRequested() {
    return g_offscreenRequested;
}
int displayMenuItem() {
    return g_displayMenuItem;
}
void setMenuCommandObserver(MenuCommandObserver observer) {
    g_menuObserver = observer;
}
void setMessageHandler(MessageHandler handler) {
    g_messageHandler = handler;
}

// Switches to the emulator's context only when a platform with a context and a loaded GL table
// exists. If makeCurrent fails, the caller's context is put back at once and platform_ stays
// unset, so the destructor restores nothing.
ContextScope::ContextScope() {
    Platform *p = g_platform;
    if (!p || !p->hasContext() || !glTableLoaded()) return;
    p->saveCurrent(saved_);
    if (p->makeCurrent())
        platform_ = p;
    else
        p->restoreCurrent(saved_);
}

ContextScope::~ContextScope() {
    if (platform_) platform_->restoreCurrent(saved_);
}

} // namespace vx::emu

using namespace vx::emu;

// Returns 0 whether it succeeds or fails; failures are reported only through message boxes. A
// module that cannot be found is reported, but opening still goes on.
int vxEmuOpenWindow() {
    vxEmuLoadGL();
    g_module = findOwnModule();
    if (!g_module) messageBox("Error", "GetModuleHandle()");

    // The window, on the screen when there is one.
    Platform *p = g_offscreenRequested ? nullptr : windowPlatform();
    if (!p) p = &offscreenPlatform();
    // Switching between screen and offscreen destroys the old platform's window, so it does not
    // stay open beside the new one.
    if (g_platform && g_platform != p) g_platform->destroyWindow();
    g_platform = p;
    g_quitRequested = false;
    forgetPicture();
    std::string error;
    switch (p->createWindow(kWindowTitle, kWindowClass, vxEmuWndProc, error)) {
    case WindowStep::Done:
        break;
    case WindowStep::ClassRegistration: {
        char message[512];
        std::snprintf(message, sizeof message, "Failed To Register The Window Class: %s",
                      error.c_str());
        messageBox("ERROR", message, MessageIcon::Exclamation);
        return 0;
    }
    case WindowStep::WindowCreation:
        // Unlike a class registration failure, a failed window creation tears down what was
        // created before reporting.
        vxEmuDestroyWindow();
        messageBox("Error in CreateWindowEx(b)", error.c_str());
        return 0;
    }

    // Its rendering context, made current in place of the caller's.
    SavedContext saved;
    // Saved before creating the context, so the caller's context comes back on both the failure
    // path and the success path.
    p->saveCurrent(saved);
    const ContextStep failed = p->createContext();
    if (failed != ContextStep::Done) {
        vxEmuDestroyWindow();
        messageBox("ERROR", contextStepText(failed), MessageIcon::Exclamation);
        p->restoreCurrent(saved);
        return 0;
    }

    // Just right of the primary screen when there is a second one.
    const int x = p->monitorCount() > 1 ? p->primaryScreenWidth() + 1 : 1;
    p->moveWindow(x, 1, 800, 600);
    p->showWindow();
    checkItem(kMenuLookFromFront, true);
    // The projection and keyboard flags outlive a shutdown: their items show what is in force.
    checkItem(kMenuPerspective, camera().perspective != 0);
    checkItem(kMenuKeyboardShortcuts, camera().keyboardShortcuts != 0);

    // Runs while the new context is still current, because create(true) also builds the drawing
    // state that needs it.
    volume().create(true);
    p->restoreCurrent(saved);
    return 0;
}

void vxEmuDestroyWindow() {
    if (g_platform) g_platform->destroyWindow();
}

// Clearing g_platform lets the next vxEmuOpenWindow choose between screen and offscreen afresh.
// The camera flags are kept, and so is g_offscreenRequested.
int vxEmuShutdown() {
    vxEmuLoadGL();
    vxEmuDestroyWindow();
    volume().destroy();
    g_platform = nullptr;
    forgetPicture();
    return 0;
}

// Every message returns 0. Close only raises the quit flag, and the caller decides when to stop.
long vxEmuWndProc(WindowMessage message, long a, long b) {
    switch (message) {
    case WindowMessage::Size:
        vxEmuResize(int(a), int(b));
        return 0;
    case WindowMessage::Activate:
        return 0;
    case WindowMessage::Close:
        g_quitRequested = true;
        return 0; // the window stays open
    case WindowMessage::KeyDown:
    case WindowMessage::KeyUp:
        return 0;
    case WindowMessage::Command:
        vxEmuMenuCommand(int(a), int(b));
        return 0;
    case WindowMessage::Paint:
        redraw(nullptr, KeyPolling::NoKeys);
        return 0;
    }
    return 0;
}

// The observer sees every id, even ones not handled below. ContextScope keeps the emulator's
// context current for any drawing-state changes. The result is 1 for a recognised item and 0
// otherwise.
int vxEmuMenuCommand(int id, int) {
    if (g_menuObserver) g_menuObserver(id);
    ContextScope scope;
    EmulatedVolume &dev = volume();
    Camera &cam = camera();
    switch (id) {
    case kMenuLookFromFront:
    case kMenuLookFromRight:
        cam.eyeX = 0, cam.eyeY = 0.25f, cam.eyeZ = 3.0f;
        // The right-hand view differs from the front view only by a turn of -90 degrees about Y.
        cam.angleX = 0, cam.angleY = id == kMenuLookFromRight ? -90.0f : 0.0f, cam.angleZ = 0;
        checkItem(kMenuLookFromFront, id == kMenuLookFromFront);
        checkItem(kMenuLookFromRight, id == kMenuLookFromRight);
        break;
    case kMenuNormalDisplay:
    case kMenuIndividualDisplay:
    case kMenuFlatDisplay:
    case kMenuNoDisplay:
        dev.setDisplayMode(id == kMenuNormalDisplay       ? VX_EMU_DISPLAY_NORMAL
                           : id == kMenuIndividualDisplay ? VX_EMU_DISPLAY_INDIVIDUAL
                           : id == kMenuFlatDisplay       ? VX_EMU_DISPLAY_FLAT
                                                          : VX_EMU_DISPLAY_NONE);
        // The old mark is cleared before the new one is set, so choosing the current item again
        // leaves it checked.
        checkItem(g_displayMenuItem, false);
        g_displayMenuItem = id;
        checkItem(id, true);
        break;
    case kMenuImageOffset:
        toggle(
            id, [&] { return dev.imageOffset(); }, [&](bool on) { dev.setImageOffset(on); });
        break;
    case kMenuBoundingBox:
        toggle(
            id, [&] { return dev.boundingBox(); }, [&](bool on) { dev.setBoundingBox(on); });
        break;
    case kMenuAntiAliasing:
        toggle(
            id, [&] { return dev.antiAliasing(); }, [&](bool on) { dev.setAntiAliasing(on); });
        break;
    case kMenuAbout:
        if (g_platform) g_platform->runDialog(kAboutDialog);
        break;
    case kMenuKeyboardControls:
        if (g_platform) g_platform->runDialog(kKeyboardDialog);
        break;
    case kMenuExit:
        // Ends the whole process, which is why vxEmuRunMenuCommand refuses this id.
        std::exit(0);
    case kMenuKeyboardShortcuts:
        toggle(
            id, [&] { return cam.keyboardShortcuts != 0; },
            [&](bool on) { cam.keyboardShortcuts = on; });
        break;
    case kMenuPerspective:
        toggle(
            id, [&] { return cam.perspective != 0; }, [&](bool on) { cam.perspective = on; });
        // Reapplies the projection at the stored client size, so the new projection takes effect
        // without waiting for a real resize.
        vxEmuResize(cam.clientWidth, cam.clientHeight);
        break;
    case kMenuDumpFront:
    case kMenuDumpBack:
        break;
    default:
        // Plane items are consecutive ids; for example, kMenuPlane0 + 3 toggles the choice of
        // plane 3, and ids from kMenuPlane0 + 20 on fall through to return 0.
        if (id >= kMenuPlane0 && id < kMenuPlane0 + EmulatedVolume::kPlanes) {
            const int plane = id - kMenuPlane0;
            toggle(
                id, [&] { return dev.planeChosen(plane); },
                [&](bool on) { dev.setPlaneChosen(plane, on); });
            break;
        }
        return 0;
    }
    return 1;
}
