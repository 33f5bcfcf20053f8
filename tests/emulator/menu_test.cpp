// The emulator's menu: every item with its text and initial check mark, and every command
// with what it changes in the camera, the device and the check marks of its rows. Commands
// go through vxEmuRunMenuCommand, which chooses the item in the window's own menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator_test_support.h"
#include "screen_test_support.h"

namespace {

using vx::emu::activePlatform;
using vx::emu::camera;
using vx::emu::volume;

// These helpers read check marks and labels from the platform's own menu. That lets the tests
// compare the menu with the device's and camera's state.
class Menu : public emutest::Emulator {
  protected:
    // menuRow fails for an id that has no item. The EXPECT records that id, and a default row is
    // returned.
    vx::emu::MenuRow row(int id) {
        vx::emu::MenuRow r;
        EXPECT_TRUE(activePlatform()->menuRow(id, r)) << id;
        return r;
    }
    bool checked(int id) { return row(id).checked; }
    // The command's VX status is returned as unsigned, which is how the tests compare it with
    // VX_OK.
    unsigned run(int id) { return vxEmuRunMenuCommand(id); }

    // Every item's check mark, to see which ones a command moved.
    std::vector<bool> allChecks() {
        // The walk follows kMenu in order and skips entries that are not items. Two results
        // therefore line up element by element.
        std::vector<bool> v;
        for (int i = 0; i < vx::emu::kMenuEntryCount; ++i)
            if (vx::emu::kMenu[i].kind == vx::emu::MenuEntry::Item) v.push_back(checked(vx::emu::kMenu[i].id));
        return v;
    }
};

TEST_F(Menu, HasEveryItemWithItsTextAndInitialCheckMark) {
    struct Row {
        int id;
        const char *text;
        bool checked;
    };
    // The check marks are the state right after start-up: front view, perspective and three device
    // options on.
    std::vector<Row> rows = {
        {40036, "Exit", false},
        {40002, "Look From Front", true}, // checked by the start-up
        {40003, "Look From Right", false},
        {40038, "Perspective Projection (broken)", true},
        {40004, "Normal Display", false},
        {40006, "Individual Display", false},
        {40007, "Flat Display", false},
        {40008, "No Display", false},
        {40030, "Image Offset", true},
        {40032, "Draw Bounding Box", true},
        {40033, "Anti-Aliasing", true},
        {40037, "Keyboard Shortcuts", true},
        {40039, "Dump Front Buffer", false},
        {40040, "Dump Back Buffer", false},
        {40034, "About", false},
        {40035, "Keyboard Controls", false},
    };
    // Static storage keeps the c_str() pointers valid while rows holds them.
    static const std::string planeNames[20] = {"Plane 0",  "Plane 1",  "Plane 2",  "Plane 3",
                                               "Plane 4",  "Plane 5",  "Plane 6",  "Plane 7",
                                               "Plane 8",  "Plane 9",  "Plane 10", "Plane 11",
                                               "Plane 12", "Plane 13", "Plane 14", "Plane 15",
                                               "Plane 16", "Plane 17", "Plane 18", "Plane 19"};
    // The plane items are ids 40010 to 40029, labelled "Plane 0" to "Plane 19", and all start
    // unchecked.
    for (int n = 0; n < 20; ++n) rows.push_back({40010 + n, planeNames[n].c_str(), false});
    for (const Row &r : rows) {
        const vx::emu::MenuRow shown = row(r.id);
        EXPECT_EQ(shown.label, r.text) << r.id;
        EXPECT_EQ(shown.checked, r.checked) << r.id;
    }
    vx::emu::MenuRow none;
    // These ids fall in the gaps of the id range and after its last item, so no row exists for
    // them.
    for (int id : {40000, 40001, 40005, 40009, 40031, 40041})
        EXPECT_FALSE(activePlatform()->menuRow(id, none)) << id;
}

TEST_F(Menu, ViewCommandsPlaceTheCameraAndMoveTheCheckMark) {
    // Non-default values are set first, so that the view command's placement can be seen.
    ASSERT_EQ(vxEmuSetCamera(7.0f, 1.0f, 2.0f, 3.0f), VX_OK);
    ASSERT_EQ(run(40003), VX_OK);
    // Because c is a reference, after the second command it shows the new values without being
    // fetched again.
    const vx::emu::Camera &c = camera();
    // Whatever was set before, "Look From Right" places these six values.
    EXPECT_EQ((std::vector<float>{c.eyeX, c.eyeY, c.eyeZ, c.angleX, c.angleY, c.angleZ}),
              (std::vector<float>{0, 0.25f, 3, 0, -90, 0}));
    EXPECT_TRUE(checked(40003));
    EXPECT_FALSE(checked(40002));
    ASSERT_EQ(vxEmuSetCamera(7.0f, 1.0f, 2.0f, 3.0f), VX_OK);
    ASSERT_EQ(run(40002), VX_OK);
    EXPECT_EQ((std::vector<float>{c.eyeX, c.eyeY, c.eyeZ, c.angleX, c.angleY, c.angleZ}),
              (std::vector<float>{0, 0.25f, 3, 0, 0, 0}));
    EXPECT_TRUE(checked(40002));
    EXPECT_FALSE(checked(40003));
}

// The last two cases both choose Normal. Choosing the checked item again must keep it as the only
// check.
TEST_F(Menu, DisplayCommandsSetTheModeAndMoveOneCheckMark) {
    const struct {
        int id, mode;
    } cases[] = {{40007, VX_EMU_DISPLAY_FLAT},
                 {40006, VX_EMU_DISPLAY_INDIVIDUAL},
                 {40008, VX_EMU_DISPLAY_NONE},
                 {40004, VX_EMU_DISPLAY_NORMAL},
                 {40004, VX_EMU_DISPLAY_NORMAL}};
    for (const auto &c : cases) {
        ASSERT_EQ(run(c.id), VX_OK);
        EXPECT_EQ(volume().displayMode(), c.mode) << c.id;
        // The device remembers the chosen display command's id.
        EXPECT_EQ(vx::emu::displayMenuItem(), c.id);
        // Of the four display items, only the one just run is checked.
        for (int other : {40004, 40006, 40007, 40008}) EXPECT_EQ(checked(other), other == c.id) << c.id;
    }
}

// Each command turns its plane on. Running them in order 0 to 19 leaves exactly planes 0 to n
// chosen after plane n.
TEST_F(Menu, PlaneCommandsToggleTheirPlaneAndCheckMark) {
    for (int n = 0; n < 20; ++n) {
        ASSERT_EQ(run(40010 + n), VX_OK);
        for (int p = 0; p < 20; ++p) {
            EXPECT_EQ(volume().planeChosen(p), p <= n) << "after plane " << n;
            EXPECT_EQ(checked(40010 + p), p <= n) << "after plane " << n;
        }
    }
    // Running plane 3 again turns it off and leaves plane 4 as it was.
    ASSERT_EQ(run(40013), VX_OK);
    EXPECT_FALSE(volume().planeChosen(3));
    EXPECT_FALSE(checked(40013));
    EXPECT_TRUE(volume().planeChosen(4));
}

TEST_F(Menu, OptionCommandsToggleTheirFlagAndCheckMark) {
    const struct {
        int id;
        // A captureless lambda converts to this plain function pointer.
        bool (*flag)();
    } cases[] = {
        {40030, [] { return volume().imageOffset(); }},
        {40032, [] { return volume().boundingBox(); }},
        {40033, [] { return volume().antiAliasing(); }},
        {40037, [] { return camera().keyboardShortcuts != 0; }},
        {40038, [] { return camera().perspective != 0; }},
    };
    // Each option starts on. The first run turns it off and the second turns it back on, so the
    // next case starts from the same state.
    for (const auto &c : cases) {
        const std::vector<bool> before = allChecks();
        ASSERT_TRUE(c.flag()) << c.id;
        ASSERT_EQ(run(c.id), VX_OK);
        EXPECT_FALSE(c.flag()) << c.id;
        EXPECT_FALSE(checked(c.id)) << c.id;
        std::vector<bool> after = allChecks(), expected = before;
        int changed = 0;
        // This counts the items whose mark differs from before; only the command's own item may
        // change.
        for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
        EXPECT_EQ(changed, 1) << c.id << " moves only its own check mark";
        ASSERT_EQ(run(c.id), VX_OK);
        EXPECT_TRUE(c.flag()) << c.id;
        EXPECT_TRUE(checked(c.id)) << c.id;
    }
}

TEST_F(Menu, DumpCommandsAreHandledAndChangeNothing) {
    ASSERT_EQ(vxEmuSetCamera(5.0f, 1.0f, 2.0f, 3.0f), VX_OK);
    const vx::emu::Camera before = camera();
    const std::vector<bool> checks = allChecks();
    for (int id : {40039, 40040}) {
        // A return of 1 means the command was handled; unknown ids give 0, as checked further
        // down.
        EXPECT_EQ(vxEmuMenuCommand(id, 0), 1);
        EXPECT_EQ(run(id), VX_OK);
    }
    const vx::emu::Camera &c = camera();
    // The zoom and angles set before the dump commands must be unchanged.
    EXPECT_EQ((std::vector<float>{c.eyeZ, c.angleX, c.angleY, c.angleZ}),
              (std::vector<float>{before.eyeZ, before.angleX, before.angleY, before.angleZ}));
    EXPECT_EQ(allChecks(), checks);
    EXPECT_EQ(volume().displayMode(), VX_EMU_DISPLAY_NORMAL);
}

TEST_F(Menu, OtherIdsAreNotHandledAndExitIsRefused) {
    // Both entry points refuse the ids that have no item.
    for (int id : {0, -1, 40000, 40001, 40005, 40009, 40031, 40041, 99999}) {
        EXPECT_EQ(run(id), VX_ERR_INVALID_ARGUMENT) << id;
        EXPECT_EQ(vxEmuMenuCommand(id, 0), 0) << id;
    }
    // "Exit" gets the same refusal here as an unknown id.
    EXPECT_EQ(run(40036), VX_ERR_INVALID_ARGUMENT); // would end this process
}

// The Help commands open modal dialogs. On the screen the observer closes each by pressing
// Return (its OK button) in it; offscreen their text goes to the message handler.
std::vector<vx::emu::DialogView> g_dialogs;
// The dialogs' sizes in dialog units, converted to pixels by the dialog itself (Windows: its
// font's base units).
std::vector<std::pair<int, int>> g_unitSizes;

// Each dialog is recorded. On screen, its expected size in pixels is recorded and Return is
// pressed, which closes the modal dialog so the command can return. Offscreen there is no native
// window, so only the view is kept.
void closeWithReturn(const vx::emu::DialogView &view) {
    g_dialogs.push_back(view);
    if (view.nativeWindow) {
#if defined(_WIN32)
        // 203 x 65 dialog units for "About" and 184 x 290 for "Keyboard Controls", mapped to
        // pixels through the dialog's own window.
        RECT r = view.title == "About" ? RECT{0, 0, 203, 65} : RECT{0, 0, 184, 290};
        MapDialogRect(reinterpret_cast<HWND>(view.nativeWindow), &r);
        g_unitSizes.emplace_back(r.right, r.bottom);
#else
        // Outside Windows, the pixel sizes are fixed for each title.
        g_unitSizes.emplace_back(view.title == "About" ? std::make_pair(304, 105)
                                                       : std::make_pair(276, 471));
#endif
        emutest::pressReturn(view.nativeWindow);
    }
}

TEST_F(Menu, HelpCommandsShowTheAboutAndKeyboardControlsDialogs) {
    // The observer is set only around the two commands, so dialogs from later tests are not
    // recorded.
    g_dialogs.clear();
    g_unitSizes.clear();
    vx::emu::setDialogObserver(closeWithReturn);
    EXPECT_EQ(run(40034), VX_OK);
    EXPECT_EQ(run(40035), VX_OK);
    vx::emu::setDialogObserver(nullptr);
    ASSERT_EQ(g_dialogs.size(), 2u);
    EXPECT_EQ(g_dialogs[0].title, "About");
    // The first text of "About" is empty.
    EXPECT_EQ(g_dialogs[0].texts, (std::vector<std::string>{"", "Voxtera Emulator 0.1a", "OK"}));
    EXPECT_EQ(g_dialogs[1].title, "Keyboard Controls");
    EXPECT_EQ(g_dialogs[1].texts,
              (std::vector<std::string>{"Camera keys", "Zoom in and out -- Up, Down", "Rotation keys",
                                        "Rotate about local x-axis -- Insert, Delete",
                                        "Rotate about local y-axis -- Home, End",
                                        "Rotate about local z-axis -- PgUp, PgDn",
                                        "Return to default (no rotation) -- Space", "View",
                                        "Toggle front view -- F", "Toggle right view -- R", "Debug",
                                        "Dump Front Buffer -- Left Shift",
                                        "Dump Back Buffer -- Right Shift", "OK"}));
    // Offscreen, each dialog becomes one message: its title, then its lines, each ending in a
    // newline. The section headings and OK are left out.
    if (activePlatform()->offscreen()) {
        EXPECT_EQ(emutest::messages(),
                  (std::vector<std::string>{
                      "About|Voxtera Emulator 0.1a\n",
                      "Keyboard Controls|Zoom in and out -- Up, Down\n"
                      "Rotate about local x-axis -- Insert, Delete\n"
                      "Rotate about local y-axis -- Home, End\n"
                      "Rotate about local z-axis -- PgUp, PgDn\n"
                      "Return to default (no rotation) -- Space\n"
                      "Toggle front view -- F\nToggle right view -- R\n"
                      "Dump Front Buffer -- Left Shift\nDump Back Buffer -- Right Shift\n"}));
    } else {
        // 203 x 65 and 184 x 290 dialog units of the 8-point font.
        ASSERT_EQ(g_unitSizes.size(), 2u);
        // On screen, each dialog's size must equal its converted size.
        EXPECT_EQ(g_dialogs[0].width, g_unitSizes[0].first);
        EXPECT_EQ(g_dialogs[0].height, g_unitSizes[0].second);
        EXPECT_EQ(g_dialogs[1].width, g_unitSizes[1].first);
        EXPECT_EQ(g_dialogs[1].height, g_unitSizes[1].second);
        EXPECT_TRUE(emutest::messages().empty());
    }
}

// The projection and keyboard flags outlive a shutdown; a new window's menu shows them as
// they are.
TEST_F(Menu, ANewWindowShowsTheFlagsThatOutlivedTheOldOne) {
    // Perspective, keyboard shortcuts and image offset are all turned off before restarting.
    ASSERT_EQ(run(40038), VX_OK);
    ASSERT_EQ(run(40037), VX_OK);
    ASSERT_EQ(run(40030), VX_OK);
    vxShutdown();
    ASSERT_EQ(vxInitialize(0), VX_OK);
    // After the restart the camera flags are still 0, and the new menu shows them unchecked.
    EXPECT_EQ(camera().perspective, 0);
    EXPECT_EQ(camera().keyboardShortcuts, 0);
    EXPECT_FALSE(checked(40038));
    EXPECT_FALSE(checked(40037));
    // The device's options start afresh.
    EXPECT_TRUE(volume().imageOffset());
    EXPECT_TRUE(checked(40030));
    // Both flags are turned back on; otherwise, since they outlive shutdown, later tests would
    // start with them off.
    ASSERT_EQ(run(40038), VX_OK);
    ASSERT_EQ(run(40037), VX_OK);
}

// There is no fixture here, so the library is closed. Commands are refused with VX_ERR_UNKNOWN,
// not with the VX_ERR_INVALID_ARGUMENT given to unknown ids while the library is open.
TEST(MenuClosed, CommandsNeedAnInitialisedLibrary) {
    vxEmuSetMessageHandler(emutest::logMessage);
    EXPECT_EQ(vxEmuRunMenuCommand(40030), VX_ERR_UNKNOWN);
    vxEmuSetMessageHandler(nullptr);
}

} // namespace
