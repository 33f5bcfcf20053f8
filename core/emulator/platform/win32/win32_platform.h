// What the Windows platform shares between its files, and its test hooks.
#pragma once

#include <windows.h>

#include "emulator/platform/platform.h"

namespace vx::emu::win32 {

// Resource ids of the emulator's resources in the library's module.
inline constexpr int kMenuResource = 101;
inline constexpr int kAboutDialogResource = 102;
inline constexpr int kKeyboardDialogResource = 103;
inline constexpr int kAboutIcon = 104;
inline constexpr int kWindowIcon = 108;

// Runs a modal dialog of the library's resources over `owner` (null: none).
void runDialog(HINSTANCE module, HWND owner, const DialogResource &dialog);

// The emulator window of the running start-up (null when there is none).
HWND emulatorWindow();

// Test hook: the monitor query answers `count` monitors with a primary screen `primaryWidth`
// pixels wide instead of asking the system, which under Wine always reports one monitor.
// A count of 0 asks the system again.
void setMonitorsForTesting(int count, int primaryWidth);

} // namespace vx::emu::win32
