// The board operations as the board's driver library exports them: plain functions, bound by
// import ordinal, with the argument and result types of the Board interface (16-bit statuses,
// 32-bit counts) and the library's calling convention (__stdcall on 32-bit Windows). The
// binding (win32/ordinal_board.cpp) and the stand-in library built from the simulated board
// (hw/standin/) share these types, so that the two can never disagree.
#pragma once

#include "board.h"

#if defined(_WIN32) && !defined(_WIN64)
#define VXHW_BOARD_CALL __stdcall
#else
#define VXHW_BOARD_CALL
#endif

namespace vx::hw::fn {

using BlockTransferStatus = BoardStatus(VXHW_BOARD_CALL *)(int16_t device, int16_t group,
                                                           uint32_t *remaining);
using BlockTransferRelease = BoardStatus(VXHW_BOARD_CALL *)(int16_t device, int16_t group);
using BlockOutput = BoardStatus(VXHW_BOARD_CALL *)(int16_t device, int16_t group,
                                                   const uint32_t *words, uint32_t count);
using LineOutput = BoardStatus(VXHW_BOARD_CALL *)(int16_t device, int16_t port, int16_t line,
                                                  int16_t state);
using LineInput = BoardStatus(VXHW_BOARD_CALL *)(int16_t device, int16_t port, int16_t line,
                                                 int16_t *state);
using DriverVersion = BoardStatus(VXHW_BOARD_CALL *)(uint32_t *version);
using BoardType = BoardStatus(VXHW_BOARD_CALL *)(int16_t device, int16_t *code);
using DeviceInformation = BoardStatus(VXHW_BOARD_CALL *)(int16_t device, uint32_t id,
                                                         uint32_t *value);
using PortAssignment = BoardStatus(VXHW_BOARD_CALL *)(int16_t device, int16_t group,
                                                      int16_t groupSize, int16_t port,
                                                      int16_t direction);
using PortGrouping = BoardStatus(VXHW_BOARD_CALL *)(int16_t device, int16_t group, int16_t mode,
                                                    int16_t a, int16_t b, int16_t c, int16_t d);
using DeviceParameterWrite = BoardStatus(VXHW_BOARD_CALL *)(int16_t device, uint32_t parameter,
                                                            uint32_t value);

// Import ordinals of the operations in the board's driver library.
inline constexpr int kBoardTypeOrdinal = 2;
inline constexpr int kDriverVersionOrdinal = 8;
inline constexpr int kLineInputOrdinal = 36;
inline constexpr int kLineOutputOrdinal = 38;
inline constexpr int kPortAssignmentOrdinal = 40;
inline constexpr int kPortGroupingOrdinal = 44;
inline constexpr int kBlockOutputOrdinal = 46;
inline constexpr int kBlockTransferStatusOrdinal = 48;
inline constexpr int kBlockTransferReleaseOrdinal = 49;
inline constexpr int kDeviceParameterWriteOrdinal = 202;
inline constexpr int kDeviceInformationOrdinal = 203;

} // namespace vx::hw::fn
