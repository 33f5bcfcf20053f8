// Shows the emulator window with a volume in it and both of its dialogs open at once, for a
// screenshot of the whole screen taken from outside (scripts/windows-screenshot.sh): the
// About box is opened from the menu, the Keyboard Controls box from inside it. Once both are
// on the screen the program creates the file READY and waits until the file DONE exists, then
// closes both dialogs and ends.
//   screenshot_scene READY DONE
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "emulator/platform/win32/win32_platform.h"
#include "emulator/resources.h"
#include "vx.h"

namespace {

const char *g_ready = nullptr;
const char *g_done = nullptr;

void onDialog(const vx::emu::DialogView &view) {
    HWND dialog = reinterpret_cast<HWND>(view.nativeWindow);
    HWND window = vx::emu::win32::emulatorWindow();
    if (view.title == "About") {
        SetWindowPos(dialog, nullptr, 830, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // The second dialog, opened through the window's own menu command.
        PostMessageA(window, WM_COMMAND, vx::emu::kMenuKeyboardControls, 0);
        return;
    }
    SetWindowPos(dialog, nullptr, 830, 190, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    UpdateWindow(dialog);
    // The emulator redraws only when asked (never on a repaint): once more, clear of the
    // dialogs that opened over it.
    vxEmuUpdateDisplay();
    if (FILE *f = std::fopen(g_ready, "w")) std::fclose(f);
    for (int i = 0; i < 6000 && GetFileAttributesA(g_done) == INVALID_FILE_ATTRIBUTES; ++i) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        Sleep(10);
    }
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    if (HWND about = FindWindowA("#32770", "About")) PostMessageA(about, WM_COMMAND, IDOK, 0);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) return 2;
    g_ready = argv[1];
    g_done = argv[2];
    if (vxInitialize(0) != VX_OK) return 1;
    // A ball of coloured shells through the planes, seen a little from the side.
    std::vector<unsigned int> words(VX_PLANE_PIXELS, 0);
    for (int y = 0; y < VX_PLANE_HEIGHT; ++y)
        for (int x = 0; x < VX_PLANE_WIDTH; ++x) {
            const double dx = (x - 512) / 300.0, dy = (y - 374) / 300.0, r2 = dx * dx + dy * dy;
            if (r2 > 1) continue;
            const unsigned z = unsigned(19 * 32 * (1 - std::sqrt(1 - r2)));
            const unsigned r = unsigned(127 + 127 * dx), g = unsigned(127 + 127 * dy), b = 255;
            words[std::size_t(y) * VX_PLANE_WIDTH + x] =
                (r & 0xF8) << 24 | (g & 0xF8) << 16 | (b & 0xF8) << 8 | (z >> 8) << 8 | (z & 0xFF);
        }
    vxSetDataFormat(VX_FORMAT_MVD32);
    vxEmuSetCamera(4.5f, 10.0f, -30.0f, 0.0f);
    vxRender(VX_RENDER_FULL_PLANE, 0, 0, 0, 0, 0, 0, words.data(), nullptr);
    vx::emu::setDialogObserver(onDialog);
    vxEmuRunMenuCommand(vx::emu::kMenuAbout);
    vx::emu::setDialogObserver(nullptr);
    vxShutdown();
    return 0;
}
