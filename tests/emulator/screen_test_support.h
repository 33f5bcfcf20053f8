// The emulator window as a test sees it on the screen, whichever window system shows it:
// whether this process has one, a key press in a dialog, and the null device.
#pragma once

#include <cstdint>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include "x11_test_support.h"
#endif

namespace emutest {

// True when this process shows an emulator window ("Voxtera Emulator") on the screen.
inline bool emulatorWindowOnScreen() {
#if defined(_WIN32)
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "VXEmulator", "Voxtera Emulator"));) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        if (process == GetCurrentProcessId() && IsWindowVisible(w)) return true;
    }
    return false;
#else
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    XConnection x;
    return x.get() && x.findOwn("Voxtera Emulator") != 0;
#endif
}

// Presses Return in a dialog, as the user would to choose its default button.
inline void pressReturn(std::uintptr_t dialog) {
#if defined(_WIN32)
    PostMessageA(reinterpret_cast<HWND>(dialog), WM_KEYDOWN, VK_RETURN, 0);
#else
    XConnection x;
    x.pressKey(dialog, XK_Return);
#endif
}

// A file name whose writes all succeed and go nowhere.
inline const char *nullDevice() {
#if defined(_WIN32)
    return "NUL";
#else
    return "/dev/null";
#endif
}

} // namespace emutest
