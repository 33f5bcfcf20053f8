// The stand-in board library (nidaq32.dll built from the simulated board) as the card-driver
// tests reach it on Windows: its path beside the test program, and a fresh simulated board
// behind its ordinals that reads the test's clock.
#pragma once

#include "board/simulated_board.h"
#include "standin.h"

#include <windows.h>

#include <cstdlib>
#include <cstdio>
#include <string>

namespace vx::hw::test {

// A path given relative to the folder of the test program.
inline std::string besideProgram(const char *relative)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    folder.resize(folder.find_last_of("\\/") + 1);
    return folder + relative;
}

// The stand-in with all eleven ordinals, and the one without ordinal 49.
inline std::string standInLibrary() { return besideProgram(VX_STANDIN_LIBRARY); }
inline std::string standInWithoutRelease() { return besideProgram(VX_STANDIN_WITHOUT_RELEASE); }

inline Clock *&standInClock()
{
    static Clock *clock = nullptr;
    return clock;
}

inline uint64_t readStandInClock(void)
{
    return standInClock()->microseconds();
}

// Replaces the board behind the stand-in library at `library` (loading it, or finding it
// loaded) with a fresh one on `clock`. A test program that cannot reach it cannot test
// anything, so it stops.
inline StandInBoard &freshStandInBoard(const std::string &library, Clock &clock)
{
    standInClock() = &clock;
    HMODULE module = LoadLibraryA(library.c_str());
    auto make = module ? reinterpret_cast<StandInBoardFunction>(reinterpret_cast<void *>(
                             GetProcAddress(module, kStandInBoardExport)))
                       : nullptr;
    StandInBoard *board = make ? make(readStandInClock) : nullptr;
    if (!board) {
        std::fprintf(stderr, "cannot reach the stand-in board library %s\n", library.c_str());
        std::abort();
    }
    return *board;
}

} // namespace vx::hw::test
