// The emulator window on Windows: its class, title, styles, icon, pixel format and placement
// (one monitor, and two through the injected monitor query, since Wine always reports one),
// the close box and the system commands, the camera keys sent with SendInput while the
// application dispatches nothing, the dialogs opened from the menu and closed by a test
// thread, the menu and dialog resources against the emulator's tables, and running offscreen
// on request.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "emulator/platform/win32/win32_platform.h"
#include "emulator/resources.h"
#include "emulator_test_support.h"
#include "screen_test_support.h"

namespace {

using vx::emu::camera;
using vx::emu::win32::emulatorWindow;

// Takes a WM_QUIT off this thread's queue: while one is queued, the next dialog or message box
// closes at once.
bool takeQuit() {
    MSG m;
    // The filter range is WM_QUIT to WM_QUIT, so at most one quit is removed and every other
    // queued message stays where it is; the result is true only when a quit was actually taken.
    return PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

// Casts the library's opaque module handle so that LoadIconA can look up the class icon in that
// module rather than in this program.
HMODULE emulatorModule() {
    return static_cast<HMODULE>(vx::emu::emulatorModule());
}

// Fixture: after the base set-up has started the emulator, it keeps that emulator's window handle.
// Its tear-down resets the injected monitor query and clears any quit left on the queue, in that
// order.
class Win32Window : public emutest::Emulator {
  protected:
    void SetUp() override {
        // A quit left over from an earlier test is removed before the emulator starts, so it
        // cannot close this test's first dialog or message box.
        takeQuit();
        emutest::Emulator::SetUp();
        window_ = emulatorWindow();
        // A fatal failure here stops SetUp, and gtest then does not run the test body.
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        emutest::Emulator::TearDown();
        // Runs after the base tear-down has shut the emulator down, so a monitor count injected by
        // one test cannot affect the next test's start-up placement.
        vx::emu::win32::setMonitorsForTesting(0, 0);
        takeQuit();
    }

    // The order matches KeyCase::after, so a whole camera state compares in one EXPECT_EQ. The
    // comparison is exact float equality, which works because every expected value, 0.25f
    // included, is exactly representable.
    std::vector<float> cameraState() const {
        const vx::emu::Camera &c = camera();
        return {c.eyeX, c.eyeY, c.eyeZ, c.angleX, c.angleY, c.angleZ};
    }

    // Covers the outer frame in screen coordinates, menu bar and borders included. A window
    // spanning (1, 1) to (801, 601) gives {1, 1, 800, 600}.
    static std::vector<int> outerRect(HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return {r.left, r.top, r.right - r.left, r.bottom - r.top};
    }

    // Taken once in SetUp. After a vxShutdown and vxInitialize inside a test it names a destroyed
    // window, so such tests ask emulatorWindow() again.
    HWND window_ = nullptr;
};

TEST_F(Win32Window, HasItsClassTitleStylesIconAndPixelFormat) {
    char text[64] = "";
    GetClassNameA(window_, text, sizeof text);
    EXPECT_STREQ(text, "VXEmulator");
    GetWindowTextA(window_, text, sizeof text);
    EXPECT_STREQ(text, "Voxtera Emulator");
    EXPECT_EQ(GetClassLongA(window_, GCL_STYLE), DWORD(CS_HREDRAW | CS_VREDRAW | CS_OWNDC));
    // LoadIconA hands back the same shared handle for the same resource, so equal handles show
    // that the class icon is resource 108 of the emulator module. The next line rules out two null
    // handles passing this check.
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(window_, GCLP_HICON)),
              LoadIconA(emulatorModule(), MAKEINTRESOURCEA(108)));
    EXPECT_NE(GetClassLongPtrA(window_, GCLP_HICON), 0u);
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrA(window_, GCLP_HCURSOR)),
              LoadCursorA(nullptr, IDC_ARROW));
    // With no background brush, the system does not erase the client area on its own.
    EXPECT_EQ(GetClassLongPtrA(window_, GCLP_HBRBACKGROUND), 0u);
    // The mask makes extra styles such as WS_VISIBLE irrelevant; only the overlapped-window bits
    // are compared.
    EXPECT_EQ(GetWindowLongA(window_, GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    EXPECT_TRUE(IsWindowVisible(window_));
    EXPECT_NE(GetWindowLongA(window_, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
    EXPECT_NE(GetMenu(window_), nullptr);

    // The pixel format was set on the window's own DC (CS_OWNDC), so GetPixelFormat on a fresh
    // GetDC returns that index. DescribePixelFormat returns 0 only on failure.
    HDC dc = GetDC(window_);
    PIXELFORMATDESCRIPTOR pfd{};
    ASSERT_NE(DescribePixelFormat(dc, GetPixelFormat(dc), sizeof pfd, &pfd), 0);
    ReleaseDC(window_, dc);
    EXPECT_EQ(pfd.dwFlags & (PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER),
              DWORD(PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER));
    EXPECT_EQ(pfd.iPixelType, PFD_TYPE_RGBA);
    EXPECT_GE(pfd.cDepthBits, 16);
}

TEST_F(Win32Window, OpensAtOneOneWithOuterSize800By600OnOneMonitor) {
    EXPECT_EQ(outerRect(window_), (std::vector<int>{1, 1, 800, 600}));
    // The projection follows the client area below the menu bar and inside the frame.
    RECT client{};
    GetClientRect(window_, &client);
    int w = 0, h = 0;
    // GetClientRect always starts at (0, 0), so its right and bottom are the client width and
    // height that the platform must report.
    vx::emu::activePlatform()->clientSize(w, h);
    EXPECT_EQ(w, client.right);
    EXPECT_EQ(h, client.bottom);
    EXPECT_LT(w, 800);
    // The client area must be shorter than the 600-pixel outer height minus at least the menu bar.
    EXPECT_LT(h, 600 - GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(camera().clientWidth, w);
    EXPECT_EQ(camera().clientHeight, h);
}

// Placement is decided at start-up, hence the shutdown before the query is injected. With two
// monitors and a primary width of 1280, the left edge is 1280 + 1 = 1281. With one monitor, the
// width given is ignored and the window returns to (1, 1).
TEST_F(Win32Window, WithTwoMonitorsOpensRightOfThePrimaryScreen) {
    vxShutdown();
    vx::emu::win32::setMonitorsForTesting(2, 1280);
    ASSERT_EQ(vxInitialize(0), VX_OK);
    EXPECT_EQ(outerRect(emulatorWindow()), (std::vector<int>{1281, 1, 800, 600}));
    vxShutdown();
    vx::emu::win32::setMonitorsForTesting(1, 1280);
    ASSERT_EQ(vxInitialize(0), VX_OK);
    EXPECT_EQ(outerRect(emulatorWindow()), (std::vector<int>{1, 1, 800, 600}));
}

TEST_F(Win32Window, TheCloseBoxAsksTheMessageLoopToQuitAndLeavesTheWindowOpen) {
    // A return of 1 means keep running; 0 means the window was asked to close.
    EXPECT_EQ(vxEmuProcessMessages(), 1);
    PostMessageA(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(vxEmuProcessMessages(), 0);
    // The close request persists: a second call still returns 0.
    EXPECT_EQ(vxEmuProcessMessages(), 0);
    // The application's next message wait gets WM_QUIT (vxEmuProcessMessages left it queued).
    EXPECT_TRUE(takeQuit());
    EXPECT_TRUE(IsWindow(window_));
    EXPECT_TRUE(IsWindowVisible(window_));
    EXPECT_EQ(emulatorWindow(), window_);
    EXPECT_EQ(vxEmuUpdateDisplay(), 0u); // still drawn into
    // Only shutdown destroys the window; the close box alone did not.
    vxShutdown();
    EXPECT_FALSE(IsWindow(window_));
    ASSERT_EQ(vxInitialize(0), VX_OK);
    EXPECT_EQ(vxEmuProcessMessages(), 1); // a new window has not been asked to close
}

// The screen saver and monitor power-down are refused whatever the command's low four bits
// (which belong to the system); other system commands keep their default handling.
TEST_F(Win32Window, SystemCommandsOtherThanScreenSaverAndMonitorPowerKeepTheirDefault) {
    for (WPARAM command : {WPARAM(SC_SCREENSAVE), WPARAM(SC_SCREENSAVE | 3),
                           WPARAM(SC_MONITORPOWER), WPARAM(SC_MONITORPOWER | 1)})
        EXPECT_EQ(SendMessageA(window_, WM_SYSCOMMAND, command, 2), 0) << command;
    // These checks run after the refused commands, to show those commands neither hid nor
    // minimised the window. The minimise and restore that follow must still take effect through
    // the default handling.
    EXPECT_TRUE(IsWindowVisible(window_));
    EXPECT_FALSE(IsIconic(window_));
    SendMessageA(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(window_));
    SendMessageA(window_, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(window_));
}

// A key pressed and released through the system's input queue. Wine tells the right Shift key
// from the left one by the extended-key flag (Windows by the key code or scan code, which are
// given too). Wine also answers a key-state query within 50 ms of the previous one from a
// cache that misses new presses (they stay pending until a later query), so the test waits
// that long before the library asks.
void pressKey(WORD key) {
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = key;
    // Only the two Shift keys get scan codes: 0x2A for the left key and 0x36 for the right.
    if (key == VK_LSHIFT || key == VK_RSHIFT)
        input[0].ki.wScan = input[1].ki.wScan = key == VK_LSHIFT ? 0x2A : 0x36;
    // Only the right Shift is flagged as extended. The key-up event below repeats the same flags
    // with KEYEVENTF_KEYUP added.
    input[0].ki.dwFlags = key == VK_RSHIFT ? KEYEVENTF_EXTENDEDKEY : 0;
    input[1].ki.dwFlags = input[0].ki.dwFlags | KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
    // 60 ms is ten more than Wine's 50 ms cache window, so the library's next key-state query sees
    // this press.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

// One camera key: its name labels failures, and after is the state expected from one redraw.
struct KeyCase {
    WORD key;
    const char *name;
    std::vector<float> after; // eyeX, eyeY, eyeZ, angleX, angleY, angleZ from (0, .25, 5, 10, 20, 30)
};

TEST_F(Win32Window, CameraKeysMoveTheCameraAtTheNextRedrawWithoutMessageDispatch) {
    // Traced from (0, .25, 5, 10, 20, 30): Down adds 1 to eyeZ (5 → 6) and Up subtracts 1. Insert
    // and Delete step angleX by ±1, Home and End step angleY, and Page Up and Page Down step
    // angleZ. Space zeroes the three angles. R sets eyeZ 3 and angleY -90; F sets eyeZ 3 and zero
    // angles.
    const KeyCase cases[] = {
        {VK_DOWN, "Down", {0, 0.25f, 6, 10, 20, 30}},
        {VK_UP, "Up", {0, 0.25f, 4, 10, 20, 30}},
        {VK_INSERT, "Insert", {0, 0.25f, 5, 11, 20, 30}},
        {VK_DELETE, "Delete", {0, 0.25f, 5, 9, 20, 30}},
        {VK_HOME, "Home", {0, 0.25f, 5, 10, 21, 30}},
        {VK_END, "End", {0, 0.25f, 5, 10, 19, 30}},
        {VK_PRIOR, "Page Up", {0, 0.25f, 5, 10, 20, 31}},
        {VK_NEXT, "Page Down", {0, 0.25f, 5, 10, 20, 29}},
        {VK_SPACE, "Space", {0, 0.25f, 5, 0, 0, 0}},
        {'R', "R", {0, 0.25f, 3, 0, -90, 0}},
        {'F', "F", {0, 0.25f, 3, 0, 0, 0}},
    };
    for (const KeyCase &c : cases) {
        // Judging by the expected vector, the four arguments set eyeZ and the three angles, while
        // eyeX stays 0 and eyeY 0.25. The reset lets every case start from the same state.
        ASSERT_EQ(vxEmuSetCamera(5, 10, 20, 30), VX_OK);
        pressKey(c.key);
        // The press alone changes nothing; it takes effect at the next redraw.
        EXPECT_EQ(cameraState(), (std::vector<float>{0, 0.25f, 5, 10, 20, 30})) << c.name;
        ASSERT_EQ(vxEmuUpdateDisplay(), 0u);
        EXPECT_EQ(cameraState(), c.after) << c.name;
        ASSERT_EQ(vxEmuUpdateDisplay(), 0u); // pressed once counts once
        EXPECT_EQ(cameraState(), c.after) << c.name;
    }
    vx::emu::MenuRow row;
    ASSERT_TRUE(vx::emu::activePlatform()->menuRow(vx::emu::kMenuLookFromFront, row));
    EXPECT_TRUE(row.checked); // F went through the menu command
}

TEST_F(Win32Window, DownBeforeUpAtOneRedrawAndUpAtTheNext) {
    // Up was pressed before Down, yet the first redraw applies Down (eyeZ 5 → 6) and the second
    // applies Up (6 → 5).
    ASSERT_EQ(vxEmuSetCamera(5, 0, 0, 0), VX_OK);
    pressKey(VK_UP);
    pressKey(VK_DOWN);
    ASSERT_EQ(vxEmuUpdateDisplay(), 0u);
    EXPECT_EQ(camera().eyeZ, 6);
    ASSERT_EQ(vxEmuUpdateDisplay(), 0u);
    EXPECT_EQ(camera().eyeZ, 5);
}

TEST_F(Win32Window, KeysCountAlsoWhenTheApplicationDispatchesMessages) {
    ASSERT_EQ(vxEmuSetCamera(5, 0, 0, 0), VX_OK);
    pressKey(VK_HOME);
    // Dispatching does not consume the pending press: the later redraw still applies Home once,
    // turning angleY from 0 to 1.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(vxEmuProcessMessages(), 1);
    ASSERT_EQ(vxEmuUpdateDisplay(), 0u);
    EXPECT_EQ(camera().angleY, 1);
}

// Kept at file scope so the captureless lambda passed to the observer can append to it.
std::vector<int> g_commands;

TEST_F(Win32Window, ShiftKeysReachTheMenuFromFramesButNotFromPlainRedraws) {
    g_commands.clear();
    vx::emu::setMenuCommandObserver([](int id) { g_commands.push_back(id); });
    // VX_PLANE_PIXELS zero pixels, a full plane for vxRender.
    std::vector<std::uint32_t> frame(VX_PLANE_PIXELS, 0);
    pressKey(VK_LSHIFT);
    ASSERT_EQ(vxEmuUpdateDisplay(), 0u);
    // A plain redraw leaves the Shift press unused, and the following vxRender turns it into the
    // front dump.
    EXPECT_TRUE(g_commands.empty());
    ASSERT_EQ(vxRender(VX_RENDER_FULL_PLANE, 0, 0, 0, 0, 0, 0, frame.data(), nullptr), VX_OK);
    EXPECT_EQ(g_commands, (std::vector<int>{vx::emu::kMenuDumpFront}));
    pressKey(VK_RSHIFT);
    ASSERT_EQ(vxRender(VX_RENDER_FULL_PLANE, 0, 0, 0, 0, 0, 0, frame.data(), nullptr), VX_OK);
    EXPECT_EQ(g_commands, (std::vector<int>{vx::emu::kMenuDumpFront, vx::emu::kMenuDumpBack}));
    // Cleared so later tests do not append to g_commands.
    vx::emu::setMenuCommandObserver(nullptr);
}

TEST_F(Win32Window, WithoutKeyboardShortcutsTheKeysWaitUntilTheyAreOnAgain) {
    // The first run turns shortcuts off, so Down leaves eyeZ at 5. The second run turns them back
    // on, and the still-pending press moves eyeZ from 5 to 6.
    ASSERT_EQ(vxEmuRunMenuCommand(vx::emu::kMenuKeyboardShortcuts), VX_OK);
    ASSERT_EQ(vxEmuSetCamera(5, 0, 0, 0), VX_OK);
    pressKey(VK_DOWN);
    ASSERT_EQ(vxEmuUpdateDisplay(), 0u);
    EXPECT_EQ(camera().eyeZ, 5);
    // Nobody asked for the key state: the press is still there when asked again.
    ASSERT_EQ(vxEmuRunMenuCommand(vx::emu::kMenuKeyboardShortcuts), VX_OK);
    ASSERT_EQ(vxEmuUpdateDisplay(), 0u);
    EXPECT_EQ(camera().eyeZ, 6);
}

// ---- Dialogs ------------------------------------------------------------------------------

// What the test thread saw of an open dialog.
struct SeenDialog {
    std::string title;
    HWND owner = nullptr;
    bool visible = false;
    // Starts true and becomes false only when an owner exists and is disabled, which is how a
    // modal dialog shows.
    bool ownerEnabled = true;
    // Caption texts and control IDs of the children, in the order GW_CHILD and GW_HWNDNEXT list
    // them.
    std::vector<std::string> texts;
    std::vector<int> ids;
};

// This process's dialog (window class "#32770") with the caption, or null.
HWND findOwnDialog(const char *title) {
    // Each call resumes after w among the top-level windows with this class and exact caption. The
    // process check skips another program's dialog that has the same title.
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "#32770", title));) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        if (process == GetCurrentProcessId()) return w;
    }
    return nullptr;
}

// Waits for each dialog in turn, notes what it shows, and closes it with its OK button.
void closeDialogs(std::vector<const char *> titles, std::vector<SeenDialog> &seen) {
    // Runs on a second thread while the main thread sits in the dialog's modal loop, so titles
    // must come in the order the dialogs open.
    for (const char *title : titles) {
        HWND dialog = nullptr;
        // Polls up to 1000 times at 5 ms, about 5 s, until the dialog exists and is visible.
        for (int i = 0; i < 1000 && !(dialog && IsWindowVisible(dialog)); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            dialog = findOwnDialog(title);
        }
        // A dialog that never appears ends the loop: later titles are not awaited, and seen comes
        // back shorter.
        if (!dialog) return;
        SeenDialog s;
        s.title = title;
        s.owner = GetWindow(dialog, GW_OWNER);
        s.visible = IsWindowVisible(dialog);
        s.ownerEnabled = s.owner && IsWindowEnabled(s.owner);
        for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char text[128] = "";
            GetWindowTextA(c, text, sizeof text);
            s.texts.push_back(text);
            s.ids.push_back(GetDlgCtrlID(c));
        }
        seen.push_back(s);
        // Posted rather than sent, so this thread does not wait on the dialog's thread. The
        // message is the one an OK click produces.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
}

TEST_F(Win32Window, DialogsAreModalOverTheWindowAndCloseWithOk) {
    std::vector<SeenDialog> seen;
    // Started first, because each vxEmuRunMenuCommand below returns only after its dialog is
    // closed.
    std::thread closer(closeDialogs, std::vector<const char *>{"About", "Keyboard Controls"},
                       std::ref(seen));
    EXPECT_EQ(vxEmuRunMenuCommand(vx::emu::kMenuAbout), VX_OK);
    EXPECT_EQ(vxEmuRunMenuCommand(vx::emu::kMenuKeyboardControls), VX_OK);
    closer.join();
    ASSERT_EQ(seen.size(), 2u);
    for (const SeenDialog &s : seen) {
        EXPECT_TRUE(s.visible) << s.title;
        EXPECT_EQ(s.owner, window_) << s.title << " belongs to the emulator window";
        EXPECT_FALSE(s.ownerEnabled) << s.title << " is modal";
    }
    // These indices follow the child order recorded by closeDialogs.
    EXPECT_EQ(seen[0].texts[1], "Voxtera Emulator 0.1a");
    EXPECT_EQ(seen[0].texts[2], "OK");
    EXPECT_EQ(seen[0].ids[2], IDOK);
    EXPECT_EQ(seen[1].texts.front(), "Camera keys");
    EXPECT_EQ(seen[1].texts.back(), "OK");
    EXPECT_EQ(seen[1].ids.back(), IDOK);
    EXPECT_EQ(seen[1].texts.size(), 14u);
    // The emulator window works on afterwards.
    EXPECT_TRUE(IsWindowEnabled(window_));
    EXPECT_EQ(vxEmuProcessMessages(), 1);
}

// ---- Resources ----------------------------------------------------------------------------

const WORD kEnglishUS = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// The menu resource, walked level by level, against the emulator's menu table.
void expectMenuMatches(HMENU menu, int &entry) {
    using vx::emu::kMenu;
    using vx::emu::MenuEntry;
    // kMenu is flattened depth-first: a Popup entry, then its items, then an End entry. entry is
    // the running index into that table and advances once per item.
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i, ++entry) {
        // A fatal assertion here returns only from this call of the helper; the caller goes on.
        ASSERT_LT(entry, vx::emu::kMenuEntryCount);
        const MenuEntry &want = kMenu[entry];
        char text[128] = "";
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_SUBMENU;
        info.dwTypeData = text;
        info.cch = sizeof text;
        // TRUE means i is a position, not a command ID.
        ASSERT_TRUE(GetMenuItemInfoA(menu, UINT(i), TRUE, &info));
        EXPECT_STREQ(text, want.text);
        if (want.kind == MenuEntry::Popup) {
            ASSERT_NE(info.hSubMenu, nullptr) << text;
            // Steps onto the popup's first child. After the recursion, entry must sit on the End
            // entry, which the loop's ++entry then steps past.
            ++entry;
            expectMenuMatches(info.hSubMenu, entry);
            ASSERT_EQ(kMenu[entry].kind, MenuEntry::End) << text;
        } else {
            EXPECT_EQ(want.kind, MenuEntry::Item) << text;
            EXPECT_EQ(int(info.wID), want.id) << text;
            EXPECT_EQ((info.fState & MFS_CHECKED) != 0, want.checked) << text;
        }
    }
}

TEST(Win32Resources, TheMenuHoldsTheEmulatorsMenuTable) {
    HMODULE module = GetModuleHandleA(nullptr); // this program carries the library's resources
    // The language-specific lookup shows the menu exists in US English; LoadMenuA itself takes no
    // language.
    ASSERT_NE(FindResourceExA(module, MAKEINTRESOURCEA(4) /* RT_MENU */, MAKEINTRESOURCEA(101),
                              kEnglishUS),
              nullptr);
    HMENU menu = LoadMenuA(module, MAKEINTRESOURCEA(101));
    ASSERT_NE(menu, nullptr);
    int entry = 0;
    expectMenuMatches(menu, entry);
    // The top level has no End entry, so walking the whole menu must use up exactly
    // kMenuEntryCount entries.
    EXPECT_EQ(entry, vx::emu::kMenuEntryCount);
    DestroyMenu(menu);
}

// Reads a dialog template (DLGTEMPLATE and its DLGITEMTEMPLATEs) as the dialog manager does.
class TemplateReader {
  public:
    // Each read goes through memcpy, so a field can be read at any address; every read advances p_
    // by the field's size.
    explicit TemplateReader(const void *data) : p_(static_cast<const std::uint8_t *>(data)) {}
    DWORD dword() {
        DWORD v;
        std::memcpy(&v, p_, 4);
        p_ += 4;
        return v;
    }
    WORD word() {
        WORD v;
        std::memcpy(&v, p_, 2);
        p_ += 2;
        return v;
    }
    // Coordinates are signed 16-bit values.
    short value() { return short(word()); }
    // A string, or an ordinal written as "#n".
    std::string text() {
        // A leading 0xFFFF marks an ordinal, whose value is the next word; otherwise a
        // zero-terminated UTF-16 string follows.
        if (peek() == 0xFFFF) {
            word();
            return "#" + std::to_string(word());
        }
        std::string s;
        for (WORD c; (c = word()) != 0;)
            s += char(c);
        return s;
    }
    void alignDword() {
        // Aligns on the address itself; each DLGITEMTEMPLATE starts on a DWORD boundary.
        while (reinterpret_cast<std::uintptr_t>(p_) % 4)
            ++p_;
    }
    void skip(std::size_t n) { p_ += n; }

  private:
    // Reads the next word without advancing, so text() can decide between ordinal and string.
    WORD peek() const {
        WORD v;
        std::memcpy(&v, p_, 2);
        return v;
    }
    const std::uint8_t *p_;
};

void expectDialogMatches(const vx::emu::DialogResource &want) {
    using vx::emu::DialogControl;
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceExA(module, MAKEINTRESOURCEA(5) /* RT_DIALOG */,
                                  MAKEINTRESOURCEA(want.id), kEnglishUS);
    ASSERT_NE(found, nullptr) << want.title;
    TemplateReader t(LockResource(LoadResource(module, found)));
    // The header fields are read in their fixed order: style, extended style, control count, x, y,
    // cx, cy, menu, class and title. Then, because of DS_SETFONT, come the point size and the face
    // name.
    const DWORD style = t.dword();
    EXPECT_EQ(style & (DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT),
              DWORD(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT));
    t.dword(); // extended style
    const int count = t.word();
    const short x = t.value(), y = t.value(), cx = t.value(), cy = t.value();
    // The coordinates are in dialog units; the template places the dialog at (0, 0).
    EXPECT_EQ((std::vector<int>{x, y, cx, cy}), (std::vector<int>{0, 0, want.width, want.height}));
    EXPECT_EQ(t.text(), ""); // no menu
    EXPECT_EQ(t.text(), ""); // the standard dialog class
    EXPECT_EQ(t.text(), want.title);
    EXPECT_EQ(t.word(), 8); // points
    EXPECT_EQ(t.text(), "MS Sans Serif");
    ASSERT_EQ(count, want.controlCount) << want.title;
    for (int i = 0; i < count; ++i) {
        const DialogControl &c = want.controls[i];
        t.alignDword();
        const DWORD itemStyle = t.dword();
        t.dword();
        const short ix = t.value(), iy = t.value(), icx = t.value(), icy = t.value();
        // The 16-bit ID is read as signed, so 0xFFFF becomes -1 and compares with the -1 that
        // non-button controls must carry.
        const int id = short(t.word());
        // The control's class, by its ordinal ("#128" button, "#130" static) or by its name.
        std::string windowClass = t.text();
        // Upper-casing first means "Button" or "button" maps to the same ordinal as "BUTTON".
        for (char &ch : windowClass)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        if (windowClass == "BUTTON") windowClass = "#128";
        if (windowClass == "STATIC") windowClass = "#130";
        const std::string text = t.text();
        // The word gives the size in bytes of the creation data, which is skipped so that the next
        // item can be aligned.
        t.skip(t.word());
        EXPECT_EQ((std::vector<int>{ix, iy, icx, icy}),
                  (std::vector<int>{c.x, c.y, c.width, c.height}))
            << c.text;
        switch (c.kind) {
        case DialogControl::Icon:
            EXPECT_EQ(windowClass, "#130");
            EXPECT_EQ(itemStyle & SS_TYPEMASK, DWORD(SS_ICON));
            // The icon control names its image by ordinal 104, one of the two icon groups checked
            // below.
            EXPECT_EQ(text, "#104");
            break;
        case DialogControl::Text:
            EXPECT_EQ(windowClass, "#130");
            EXPECT_EQ(itemStyle & SS_TYPEMASK, DWORD(SS_LEFT)) << c.text;
            EXPECT_EQ(text, c.text);
            break;
        case DialogControl::Group:
            EXPECT_EQ(windowClass, "#128");
            EXPECT_EQ(itemStyle & BS_TYPEMASK, DWORD(BS_GROUPBOX)) << c.text;
            EXPECT_EQ(text, c.text);
            break;
        case DialogControl::Button:
            EXPECT_EQ(windowClass, "#128");
            EXPECT_EQ(itemStyle & BS_TYPEMASK, DWORD(BS_DEFPUSHBUTTON));
            EXPECT_EQ(text, c.text);
            EXPECT_EQ(id, c.id);
            break;
        }
        if (c.kind != DialogControl::Button) {
            EXPECT_EQ(id, -1) << c.text;
        }
    }
}

TEST(Win32Resources, TheDialogTemplatesHoldTheEmulatorsDialogTables) {
    expectDialogMatches(vx::emu::kAboutDialog);
    expectDialogMatches(vx::emu::kKeyboardDialog);
}

TEST(Win32Resources, BothIconsHave16By16And32By32And48By48ImagesOf256Colours) {
    HMODULE module = GetModuleHandleA(nullptr);
    for (int icon : {104, 108}) {
        HRSRC found = FindResourceExA(module, MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */,
                                      MAKEINTRESOURCEA(icon), kEnglishUS);
        ASSERT_NE(found, nullptr) << icon;
        TemplateReader dir(LockResource(LoadResource(module, found)));
        // A group icon directory holds a reserved word, a type word (1 for icons) and an image
        // count, followed by one 14-byte entry per image.
        dir.word();
        EXPECT_EQ(dir.word(), 1); // icons
        const int count = dir.word();
        std::vector<std::vector<int>> images;
        for (int i = 0; i < count; ++i) {
            // A copy reads the entry's fields, while dir stays at the entry's start and then skips
            // exactly 14 bytes.
            TemplateReader e = dir;
            // In the little-endian word, the low byte is the width; the height in the high byte is
            // not compared.
            const int width = e.word() & 0xFF; // width and height bytes
            e.word();                          // colour count and reserved bytes
            e.word();                          // planes
            const int bits = e.word();
            images.push_back({width, bits});
            dir.skip(14);
        }
        // The images must come in this order, each with 8 bits per pixel.
        EXPECT_EQ(images, (std::vector<std::vector<int>>{{16, 8}, {32, 8}, {48, 8}})) << icon;
        EXPECT_NE(LoadIconA(module, MAKEINTRESOURCEA(icon)), nullptr) << icon;
    }
}

// ---- Offscreen on request -----------------------------------------------------------------

TEST(Win32OffscreenOnRequest, RunsWithAWindowThatIsNeverShown) {
    // This test has no fixture, so it installs its own message handler and clears the log. At the
    // end the log must still be empty, and the handler is removed.
    vxEmuSetMessageHandler(emutest::logMessage);
    emutest::messages().clear();
    ASSERT_EQ(vxEmuSetOffscreen(1), VX_OK);
    ASSERT_EQ(vxInitialize(0), VX_OK);
    // The context exists even though the window is never shown.
    EXPECT_TRUE(vx::emu::activePlatform()->offscreen());
    EXPECT_TRUE(vx::emu::activePlatform()->hasContext());
    EXPECT_FALSE(emutest::emulatorWindowOnScreen());
    std::vector<std::uint32_t> frame(VX_PLANE_PIXELS, 0xFF000000u);
    EXPECT_EQ(vxRender(VX_RENDER_FULL_PLANE, 0, 0, 0, 0, 0, 0, frame.data(), nullptr), VX_OK);
    // The picture is read after a full-plane render of 0xFF000000 in every pixel.
    const emutest::Picture pic = emutest::readPicture();
    EXPECT_EQ(pic.width, 800);
    EXPECT_EQ(pic.height, 600);
    EXPECT_EQ(pic.at(400, 300), (emutest::Rgb{255, 0, 0}));
    EXPECT_FALSE(emutest::emulatorWindowOnScreen());
    vxShutdown();
    // On-screen mode is restored before the next start-up, which must show the window again, so
    // later tests get an on-screen emulator.
    ASSERT_EQ(vxEmuSetOffscreen(0), VX_OK);
    ASSERT_EQ(vxInitialize(0), VX_OK);
    EXPECT_FALSE(vx::emu::activePlatform()->offscreen());
    EXPECT_TRUE(emutest::emulatorWindowOnScreen());
    vxShutdown();
    EXPECT_TRUE(emutest::messages().empty());
    vxEmuSetMessageHandler(nullptr);
}

} // namespace
