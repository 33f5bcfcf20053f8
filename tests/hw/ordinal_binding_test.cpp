// The Windows build's binding of the board's driver library by ordinal, against the stand-in
// library: each operation reaches the function of its ordinal, and a missing library or a
// library without one of the ordinals leaves the driver reporting that the card cannot be
// found, until the right library is there.
#include "hw_fixture.h"
#include "standin_support.h"
#include "win32/ordinal_board.h"

#include <windows.h>

#include <cstring>
#include <functional>

namespace vx::hw::test {
namespace {

// Each operation of the board interface, called through the binding, arrives at the stand-in
// on its own ordinal and gives what the simulated board gives.
TEST(OrdinalBinding, EachOperationArrivesOnItsOrdinal)
{
    StepClock clock;
    OrdinalBoard bound(standInLibrary().c_str());
    ASSERT_TRUE(bound.connect());
    StandInBoard &standIn = freshStandInBoard(standInLibrary(), clock);
    std::vector<uint32_t> words = pattern(8);
    uint32_t value = 0;
    int16_t level = -1, code = 0;

    const struct {
        const char *operation;
        std::function<BoardStatus()> call;
        int ordinal;
        const char *token; // what the simulated board records
    } calls[] = {
        {"driver version", [&] { return bound.driverVersion(&value); }, 8, "V"},
        {"board type", [&] { return bound.boardType(kDevice, &code); }, 2, "T"},
        {"device information",
         [&] { return bound.deviceInformation(kDevice, kInfoSerialNumber, &value); }, 203,
         "D15280"},
        {"port assignment", [&] { return bound.portAssignment(kDevice, kGroup, 4, 0, 1); }, 40,
         "P4,0,1"},
        {"port grouping", [&] { return bound.portGrouping(kDevice, kGroup, 3, 0, 0, 0, 0); }, 44,
         "G3,0,0,0,0"},
        {"parameter write",
         [&] { return bound.deviceParameterWrite(kDevice, kParamClockLine, kParamClockReversed); },
         202, "W13120=27010"},
        {"line input", [&] { return bound.lineInput(kDevice, kControlPort, kReq2Line, &level); },
         36, "I1"},
        {"line output", [&] { return bound.lineOutput(kDevice, kControlPort, 1, 1); }, 38,
         "L1=1"},
        {"block output", [&] { return bound.blockOutput(kDevice, kGroup, words.data(), 8); }, 46,
         "B8"},
        {"block-transfer status", [&] { return bound.blockTransferStatus(kDevice, kGroup, &value); },
         48, "S"},
        {"block-transfer release", [&] { return bound.blockTransferRelease(kDevice, kGroup); }, 49,
         "R"},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.operation);
        standIn.ordinals.clear();
        standIn.board.clearLog();
        c.call();
        EXPECT_EQ(std::vector<int>(standIn.ordinals.begin(), standIn.ordinals.end()),
                  std::vector<int>{c.ordinal});
        EXPECT_EQ(standIn.board.trace(), c.token);
    }
    // The results travel back through the binding's pointers.
    EXPECT_EQ(code, kBoardTypePciDio32Hs);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(bound.deviceInformation(kDevice, kInfoBaseAddress, &value), 0);
    EXPECT_EQ(value, standIn.board.identity().baseAddress);
}

// A folder of its own under the system's temporary folder, removed with what it holds.
class ScratchFolder {
public:
    ScratchFolder()
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        path_ = std::string(temp) + "vxhw-test-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~ScratchFolder()
    {
        DeleteFileA(file("nidaq32.dll").c_str());
        RemoveDirectoryA(path_.c_str());
    }
    std::string file(const char *name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

class DriverLibrary : public ::testing::Test {
protected:
    StepClock clock;
    void SetUp() override
    {
        resetDriverState();
        installClock(&clock);
    }
    void TearDown() override
    {
        installBoard(nullptr);
        installClock(nullptr);
        resetDriverState();
    }

    std::string lastError()
    {
        char text[64];
        EXPECT_EQ(vxHwGetLastErrorString(int(sizeof text), text), VX_OK);
        return text;
    }

    // Every call fails as the card's absence, touching nothing; the reset reports no success.
    void expectNoCard(const char *library)
    {
        SCOPED_TRACE(library);
        char info[114];
        std::memset(info, '#', sizeof info);
        EXPECT_EQ(vxHwInitialize(info), VX_ERR_OUTPUT_CARD);
        EXPECT_STREQ(info, "");
        EXPECT_EQ(lastError(), "Cannot find the card");
        const int swap[VX_CMD_RECORD_INTS] = {VX_CMD_SWAP};
        const unsigned int words[4] = {};
        EXPECT_EQ(vxHwSendCommand(swap), VX_ERR_OUTPUT_CARD);
        EXPECT_EQ(lastError(), "Cannot find the card");
        EXPECT_EQ(vxHwSendData(words), VX_ERR_OUTPUT_CARD);
        EXPECT_EQ(lastError(), "Cannot find the card");
        EXPECT_EQ(vxHwShutDown(), VX_ERR_OUTPUT_CARD);
        EXPECT_EQ(lastError(), "Cannot find the card");
        EXPECT_NE(vxHwDoGlobalReset(), 0);
        // A library that was loaded and could not be bound is let go again.
        EXPECT_EQ(GetModuleHandleA(library), nullptr);
    }

    // The driver works on the board behind the library now found.
    void expectCard(const std::string &library)
    {
        StandInBoard &standIn = freshStandInBoard(library, clock);
        char info[114];
        ASSERT_EQ(vxHwInitialize(info), VX_OK);
        EXPECT_STREQ(info, "Nidaq Version: 6920, National Instruments PCI-DIO-32HS, "
                           "Serial Number: 0xc0ffee, Base Address: 0xfebfe000, ");
        const int region[VX_CMD_RECORD_INTS] = {VX_CMD_SUB_PLANE, 0, 0, 3, 1};
        std::vector<uint32_t> data = pattern(8);
        ASSERT_EQ(vxHwSendCommand(region), VX_OK);
        ASSERT_EQ(vxHwSendData(data.data()), VX_OK);
        ASSERT_EQ(vxHwShutDown(), VX_OK);
        EXPECT_TRUE(standIn.board.violations().empty());
        ASSERT_FALSE(standIn.board.messages().empty());
        EXPECT_EQ(standIn.board.messages().back().words, data);
    }
};

TEST_F(DriverLibrary, MissingLibraryIsReportedUntilItIsThere)
{
    ScratchFolder folder;
    const std::string library = folder.file("nidaq32.dll");
    OrdinalBoard board(library.c_str());
    installBoard(&board);
    expectNoCard(library.c_str());
    expectNoCard(library.c_str()); // each initialisation tries again

    ASSERT_TRUE(CopyFileA(standInLibrary().c_str(), library.c_str(), FALSE));
    expectCard(library);
    installBoard(nullptr);
}

TEST_F(DriverLibrary, LibraryWithoutAnOrdinalIsNotBound)
{
    const std::string partial = standInWithoutRelease();
    OrdinalBoard board(partial.c_str());
    installBoard(&board);
    expectNoCard(partial.c_str());

    board.setLibrary(standInLibrary().c_str());
    expectCard(standInLibrary());
}

// The Windows build's default board loads "nidaq32.dll" as LoadLibraryA finds it: not beside
// the test programs (the stand-in lives in a folder of its own), so there is no card.
TEST_F(DriverLibrary, DefaultBoardFindsNoLibraryBesideTheTests)
{
    if (GetModuleHandleA("nidaq32.dll"))
        GTEST_SKIP() << "a stand-in that an earlier case of this process loaded answers to the "
                        "name (CTest runs every case in a process of its own)";
    installBoard(nullptr);
    expectNoCard("nidaq32.dll");
}

} // namespace
} // namespace vx::hw::test
