// The About and Keyboard Controls dialogs on Windows: modal dialogs from the library's dialog
// templates, with one dialog procedure for both.
#include <new>
#include <string>

#include "emulator/platform/win32/win32_platform.h"

namespace {

// Timer of the dialog observer: it fires once the dialog is on the screen and waiting.
constexpr UINT_PTR kObserverTimer = 1;

vx::emu::DialogView viewOf(HWND dialog) {
    vx::emu::DialogView view;
    char text[256];
    GetWindowTextA(dialog, text, sizeof text);
    view.title = text;
    // The dialog manager creates the controls in template order, each below the last.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const LONG style = GetWindowLongA(c, GWL_STYLE);
        char className[16] = "";
        GetClassNameA(c, className, sizeof className);
        const bool icon = lstrcmpiA(className, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON;
        text[0] = '\0';
        if (!icon) GetWindowTextA(c, text, sizeof text);
        view.texts.push_back(text);
    }
    view.nativeWindow = reinterpret_cast<std::uintptr_t>(dialog);
    RECT r{};
    GetClientRect(dialog, &r);
    view.width = r.right - r.left;
    view.height = r.bottom - r.top;
    return view;
}

INT_PTR CALLBACK vxEmuDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        if (vx::emu::dialogObserver()) SetTimer(dialog, kObserverTimer, 10, nullptr);
        return TRUE;
    case WM_TIMER:
        if (wParam != kObserverTimer || !IsWindowVisible(dialog)) return FALSE;
        KillTimer(dialog, kObserverTimer);
        if (vx::emu::DialogObserver observer = vx::emu::dialogObserver()) {
            try {
                observer(viewOf(dialog));
            } catch (const std::bad_alloc &) {
            }
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

namespace vx::emu::win32 {

void runDialog(HINSTANCE module, HWND owner, const DialogResource &dialog) {
    DialogBoxParamA(module, MAKEINTRESOURCEA(dialog.id), owner, vxEmuDialogProc, 0);
}

} // namespace vx::emu::win32
