// The board reached through its vendor's driver library (Windows). The library is loaded, and
// its eleven operations bound by import ordinal, when the driver is initialised, never when
// the kit is loaded: a PC without the driver still runs the application, and vxHwInitialize
// reports that the card cannot be found. Once every operation is bound the library is kept.
#pragma once

#include "board.h"
#include "board_functions.h"

namespace vx::hw {

class OrdinalBoard final : public Board {
public:
    // The library to load: a file name looked up as LoadLibraryA looks (the program's folder
    // first), or a path.
    explicit OrdinalBoard(const char *library) noexcept { setLibrary(library); }
    ~OrdinalBoard() override;
    OrdinalBoard(const OrdinalBoard &) = delete;
    OrdinalBoard &operator=(const OrdinalBoard &) = delete;

    // Loads the library when its operations are not all bound yet; false when the library or
    // one of the eleven ordinals is missing (the library is then let go again).
    bool connect() noexcept override;
    bool connected() const noexcept override { return module_ != nullptr; }
    // Names the library that the next connect loads (an already bound library stays).
    void setLibrary(const char *library) noexcept;

    BoardStatus blockTransferStatus(int16_t device, int16_t group,
                                    uint32_t *remaining) noexcept override;
    BoardStatus blockTransferRelease(int16_t device, int16_t group) noexcept override;
    BoardStatus blockOutput(int16_t device, int16_t group, const uint32_t *words,
                            uint32_t count) noexcept override;
    BoardStatus lineOutput(int16_t device, int16_t port, int16_t line,
                           int16_t state) noexcept override;
    BoardStatus lineInput(int16_t device, int16_t port, int16_t line,
                          int16_t *state) noexcept override;
    BoardStatus driverVersion(uint32_t *version) noexcept override;
    BoardStatus boardType(int16_t device, int16_t *code) noexcept override;
    BoardStatus deviceInformation(int16_t device, uint32_t id, uint32_t *value) noexcept override;
    BoardStatus portAssignment(int16_t device, int16_t group, int16_t groupSize, int16_t port,
                               int16_t direction) noexcept override;
    BoardStatus portGrouping(int16_t device, int16_t group, int16_t mode, int16_t a, int16_t b,
                             int16_t c, int16_t d) noexcept override;
    BoardStatus deviceParameterWrite(int16_t device, uint32_t parameter,
                                     uint32_t value) noexcept override;

private:
    struct Functions {
        fn::BlockTransferStatus blockTransferStatus = nullptr;
        fn::BlockTransferRelease blockTransferRelease = nullptr;
        fn::BlockOutput blockOutput = nullptr;
        fn::LineOutput lineOutput = nullptr;
        fn::LineInput lineInput = nullptr;
        fn::DriverVersion driverVersion = nullptr;
        fn::BoardType boardType = nullptr;
        fn::DeviceInformation deviceInformation = nullptr;
        fn::PortAssignment portAssignment = nullptr;
        fn::PortGrouping portGrouping = nullptr;
        fn::DeviceParameterWrite deviceParameterWrite = nullptr;
    };

    char library_[1024] = {};
    void *module_ = nullptr; // the loaded library (HMODULE), once every operation is bound
    Functions f_;
};

// The library the Windows build's default board loads: "nidaq32.dll" unless a test names
// another one (null: that name again) before the library is bound.
void setDriverLibraryForTesting(const char *library) noexcept;

} // namespace vx::hw
