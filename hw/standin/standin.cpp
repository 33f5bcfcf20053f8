// The stand-in library's exports: each ordinal's function records its ordinal and hands the
// call to the simulated board (created on the first call, on the system clock, with the
// identity of a PCI-DIO-32HS).
#include "standin.h"

#include "board_functions.h"

#include <new>

using namespace vx::hw;

namespace {

// The clock of the stand-in's board: the test's clock when it gave one, else the system's.
class FunctionClock final : public Clock {
public:
    uint64_t (*read)(void) = nullptr;
    uint64_t microseconds() noexcept override
    {
        return read ? read() : systemClock().microseconds();
    }
};

FunctionClock g_clock;
StandInBoard *g_standIn = nullptr;

// Null only when the board cannot be allocated; the call then fails as a missing board's.
StandInBoard *standIn(int ordinal) noexcept
{
    if (!g_standIn)
        g_standIn = new (std::nothrow) StandInBoard(g_clock);
    if (!g_standIn)
        return nullptr;
    try {
        if (g_standIn->ordinals.size() == StandInBoard::kMaxOrdinals)
            g_standIn->ordinals.pop_front();
        g_standIn->ordinals.push_back(ordinal);
    } catch (...) {
        // The record of ordinals is for tests; the call goes on without it.
    }
    return g_standIn;
}

} // namespace

#define STANDIN_CALL(ordinal, call)                                                            \
    StandInBoard *s = standIn(ordinal);                                                        \
    return s ? s->board.call : kNoBoardStatus

extern "C" {

BoardStatus VXHW_BOARD_CALL standInBoardType(int16_t device, int16_t *code)
{
    STANDIN_CALL(fn::kBoardTypeOrdinal, boardType(device, code));
}

BoardStatus VXHW_BOARD_CALL standInDriverVersion(uint32_t *version)
{
    STANDIN_CALL(fn::kDriverVersionOrdinal, driverVersion(version));
}

BoardStatus VXHW_BOARD_CALL standInLineInput(int16_t device, int16_t port, int16_t line,
                                             int16_t *state)
{
    STANDIN_CALL(fn::kLineInputOrdinal, lineInput(device, port, line, state));
}

BoardStatus VXHW_BOARD_CALL standInLineOutput(int16_t device, int16_t port, int16_t line,
                                              int16_t state)
{
    STANDIN_CALL(fn::kLineOutputOrdinal, lineOutput(device, port, line, state));
}

BoardStatus VXHW_BOARD_CALL standInPortAssignment(int16_t device, int16_t group,
                                                  int16_t groupSize, int16_t port,
                                                  int16_t direction)
{
    STANDIN_CALL(fn::kPortAssignmentOrdinal,
                 portAssignment(device, group, groupSize, port, direction));
}

BoardStatus VXHW_BOARD_CALL standInPortGrouping(int16_t device, int16_t group, int16_t mode,
                                                int16_t a, int16_t b, int16_t c, int16_t d)
{
    STANDIN_CALL(fn::kPortGroupingOrdinal, portGrouping(device, group, mode, a, b, c, d));
}

BoardStatus VXHW_BOARD_CALL standInBlockOutput(int16_t device, int16_t group,
                                               const uint32_t *words, uint32_t count)
{
    STANDIN_CALL(fn::kBlockOutputOrdinal, blockOutput(device, group, words, count));
}

BoardStatus VXHW_BOARD_CALL standInBlockTransferStatus(int16_t device, int16_t group,
                                                       uint32_t *remaining)
{
    STANDIN_CALL(fn::kBlockTransferStatusOrdinal,
                 blockTransferStatus(device, group, remaining));
}

BoardStatus VXHW_BOARD_CALL standInBlockTransferRelease(int16_t device, int16_t group)
{
    STANDIN_CALL(fn::kBlockTransferReleaseOrdinal, blockTransferRelease(device, group));
}

BoardStatus VXHW_BOARD_CALL standInDeviceParameterWrite(int16_t device, uint32_t parameter,
                                                        uint32_t value)
{
    STANDIN_CALL(fn::kDeviceParameterWriteOrdinal,
                 deviceParameterWrite(device, parameter, value));
}

BoardStatus VXHW_BOARD_CALL standInDeviceInformation(int16_t device, uint32_t id,
                                                     uint32_t *value)
{
    STANDIN_CALL(fn::kDeviceInformationOrdinal, deviceInformation(device, id, value));
}

StandInBoard *vxStandInBoard(uint64_t (*microseconds)(void))
{
    delete g_standIn;
    g_standIn = nullptr;
    g_clock.read = microseconds;
    g_standIn = new (std::nothrow) StandInBoard(g_clock);
    return g_standIn;
}

} // extern "C"
