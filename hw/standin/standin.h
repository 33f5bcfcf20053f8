// The stand-in for the board's driver library (nidaq32.dll), built from the simulated board: it
// exports the eleven board operations by ordinal only, as the vendor's library does, so that an
// application without the board runs against a simulated one when this DLL lies beside its
// program. Tests reach the simulated board behind it through one named export.
#pragma once

#include "simulated_board.h"

#include <cstdint>
#include <deque>

namespace vx::hw {

// The board behind the stand-in's ordinals, and the ordinal each call arrived on.
struct StandInBoard {
    explicit StandInBoard(Clock &clock) : board(clock) {}
    SimulatedBoard board;
    std::deque<int> ordinals; // the most recent kMaxOrdinals calls, oldest first
    static constexpr size_t kMaxOrdinals = 65536;
};

// The named export: replaces the board behind the ordinals with a new simulated board whose
// clock reads `microseconds` (null: the system clock), and returns it. The board stays the
// stand-in's; it lives until the next call or until the library is unloaded.
using StandInBoardFunction = StandInBoard *(*)(uint64_t (*microseconds)(void));
inline constexpr const char *kStandInBoardExport = "vxStandInBoard";

} // namespace vx::hw
