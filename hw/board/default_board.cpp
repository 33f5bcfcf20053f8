// The board the driver talks to when nobody installed another, where the board's own driver
// library does not exist: the simulated board. The Windows build binds that library instead
// (win32/ordinal_board.cpp).
#include "board.h"
#include "simulated_board.h"

#if !defined(_WIN32)

namespace vx::hw {

Board &defaultBoard() noexcept
{
    // Constructed on first use, so that loading the library touches nothing.
    static SimulatedBoard board(systemClock());
    return board;
}

} // namespace vx::hw

#endif
