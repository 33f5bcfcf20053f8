// Binding the board's driver library by ordinal, and the default board of the Windows build.
#include "ordinal_board.h"

#include <windows.h>

namespace vx::hw {

namespace {

// One operation of the library: its ordinal and where its address goes.
template <typename F> bool bind(HMODULE module, int ordinal, F &slot) noexcept
{
    FARPROC address = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
    if (!address)
        return false;
    // The slot is written only on success, so a failed lookup leaves it as it was, null in a
    // freshly made Functions.
    slot = reinterpret_cast<F>(reinterpret_cast<void *>(address));
    return true;
}

// A bare file name, so LoadLibraryA searches the program's folder first and a library lying beside
// the program is loaded ahead of an installed one.
constexpr const char *kDriverLibrary = "nidaq32.dll";

// A function-local static, built by whichever of defaultBoard or setDriverLibraryForTesting runs
// first; building it only copies the name, nothing is loaded.
OrdinalBoard &defaultOrdinalBoard() noexcept
{
    // Constructed on first use; the library is loaded by the first vxHwInitialize.
    static OrdinalBoard board(kDriverLibrary);
    return board;
}

} // namespace

void OrdinalBoard::setLibrary(const char *library) noexcept
{
    // lstrcpynA copies at most sizeof library_ - 1 characters and ends the copy with a NUL, so a
    // longer path is cut short instead of running past library_.
    lstrcpynA(library_, library, int(sizeof library_));
}

OrdinalBoard::~OrdinalBoard()
{
    // module_ is set only once all eleven ordinals are bound, so a failed connect leaves nothing
    // here to free.
    if (module_)
        FreeLibrary(static_cast<HMODULE>(module_));
}

bool OrdinalBoard::connect() noexcept
{
    // Once bound, the library stays: a later connect returns true even if setLibrary has named
    // another file since.
    if (module_)
        return true;
    HMODULE module = LoadLibraryA(library_);
    if (!module)
        return false;
    // The addresses are gathered in a local first, so a failure part-way leaves f_ and module_
    // untouched and connected() still false.
    Functions f;
    // ordinal                                     operation
    bool all = bind(module, fn::kBlockTransferStatusOrdinal, f.blockTransferStatus) &&   // 48
               bind(module, fn::kBlockTransferReleaseOrdinal, f.blockTransferRelease) && // 49
               bind(module, fn::kBlockOutputOrdinal, f.blockOutput) &&                   // 46
               bind(module, fn::kLineOutputOrdinal, f.lineOutput) &&                     // 38
               bind(module, fn::kLineInputOrdinal, f.lineInput) &&                       // 36
               bind(module, fn::kDriverVersionOrdinal, f.driverVersion) &&               // 8
               bind(module, fn::kBoardTypeOrdinal, f.boardType) &&                       // 2
               bind(module, fn::kDeviceInformationOrdinal, f.deviceInformation) &&       // 203
               bind(module, fn::kPortAssignmentOrdinal, f.portAssignment) &&             // 40
               bind(module, fn::kPortGroupingOrdinal, f.portGrouping) &&                 // 44
               bind(module, fn::kDeviceParameterWriteOrdinal, f.deviceParameterWrite);   // 202
    if (!all) {
        // Undoes the LoadLibraryA above; the next connect loads the library again from the start.
        FreeLibrary(module);
        return false;
    }
    // f_ is filled before module_ is set, because each operation tests module_ and then calls
    // straight through f_.
    f_ = f;
    module_ = module;
    return true;
}

// Every operation goes straight to the library; unbound (never called so by the driver, which
// asks connected() first) it fails like a call to a missing board.
BoardStatus OrdinalBoard::blockTransferStatus(int16_t device, int16_t group,
                                              uint32_t *remaining) noexcept
{
    // A non-null module_ means every pointer in f_ was bound, so this one test covers all eleven
    // operations.
    return module_ ? f_.blockTransferStatus(device, group, remaining) : kNoBoardStatus;
}

BoardStatus OrdinalBoard::blockTransferRelease(int16_t device, int16_t group) noexcept
{
    return module_ ? f_.blockTransferRelease(device, group) : kNoBoardStatus;
}

BoardStatus OrdinalBoard::blockOutput(int16_t device, int16_t group, const uint32_t *words,
                                      uint32_t count) noexcept
{
    return module_ ? f_.blockOutput(device, group, words, count) : kNoBoardStatus;
}

BoardStatus OrdinalBoard::lineOutput(int16_t device, int16_t port, int16_t line,
                                     int16_t state) noexcept
{
    return module_ ? f_.lineOutput(device, port, line, state) : kNoBoardStatus;
}

BoardStatus OrdinalBoard::lineInput(int16_t device, int16_t port, int16_t line,
                                    int16_t *state) noexcept
{
    return module_ ? f_.lineInput(device, port, line, state) : kNoBoardStatus;
}

BoardStatus OrdinalBoard::driverVersion(uint32_t *version) noexcept
{
    return module_ ? f_.driverVersion(version) : kNoBoardStatus;
}

BoardStatus OrdinalBoard::boardType(int16_t device, int16_t *code) noexcept
{
    return module_ ? f_.boardType(device, code) : kNoBoardStatus;
}

BoardStatus OrdinalBoard::deviceInformation(int16_t device, uint32_t id, uint32_t *value) noexcept
{
    return module_ ? f_.deviceInformation(device, id, value) : kNoBoardStatus;
}

BoardStatus OrdinalBoard::portAssignment(int16_t device, int16_t group, int16_t groupSize,
                                         int16_t port, int16_t direction) noexcept
{
    return module_ ? f_.portAssignment(device, group, groupSize, port, direction)
                   : kNoBoardStatus;
}

BoardStatus OrdinalBoard::portGrouping(int16_t device, int16_t group, int16_t mode, int16_t a,
                                       int16_t b, int16_t c, int16_t d) noexcept
{
    return module_ ? f_.portGrouping(device, group, mode, a, b, c, d) : kNoBoardStatus;
}

BoardStatus OrdinalBoard::deviceParameterWrite(int16_t device, uint32_t parameter,
                                               uint32_t value) noexcept
{
    return module_ ? f_.deviceParameterWrite(device, parameter, value) : kNoBoardStatus;
}

void setDriverLibraryForTesting(const char *library) noexcept
{
    // Takes effect only while no library is bound; with null, the board goes back to the default
    // name.
    defaultOrdinalBoard().setLibrary(library ? library : kDriverLibrary);
}

Board &defaultBoard() noexcept
{
    return defaultOrdinalBoard();
}

} // namespace vx::hw
