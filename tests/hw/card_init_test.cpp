// Initialisation, shutdown and the error texts of the card driver, against the simulated board
// (and once against the default board).
#include "error_texts.h"
#include "hw_fixture.h"

#include <climits>
#include <cstring>
#include <functional>

namespace vx::hw::test {
namespace {

constexpr const char *kConfigure = "P4,0,1 G3,0,0,0,0 W13120=27010";

class InitTest : public HwTest {
protected:
    void SetUp() override
    {
        HwTest::SetUp();
        // The identity values are chosen so that every description in these cases can be compared
        // as exact text: the version is printed in hex without a prefix (0x6920 gives "6920"),
        // while the serial number and base address carry "0x".
        sim.identity().driverVersion = 0x6920;
        sim.identity().serialNumber = 0x1a2b3c4d;
        sim.identity().baseAddress = 0xe000;
        // Filling with '#' lets marginUntouched spot any byte written at index 114 or later, and
        // makes EXPECT_STREQ fail if the driver writes no terminator at all.
        std::memset(info, '#', sizeof info);
    }
    // Room for the 114 bytes the driver may write, and a margin that must stay untouched.
    char info[160];

    // Checks bytes 114 to 159 only; the first 114 bytes are the driver's to write.
    bool marginUntouched() const
    {
        for (size_t i = 114; i < sizeof info; ++i)
            if (info[i] != '#')
                return false;
        return true;
    }
};

TEST_F(InitTest, DescribesConfiguresAndSynchronises)
{
    ASSERT_EQ(vxHwInitialize(info), VX_OK);
    EXPECT_STREQ(info, "Nidaq Version: 6920, National Instruments PCI-DIO-32HS, "
                       "Serial Number: 0x1a2b3c4d, Base Address: 0xe000, ");
    // V is the version query, T the board type, D15280 the serial number and D12100 the base
    // address, followed by the configuration. The S R I1 at the end is a status query and a
    // release, then REQ2 read high, which synchronises with the card.
    EXPECT_EQ(sim.trace(), std::string("V T D15280 D12100 ") + kConfigure + " S R I1");
    EXPECT_TRUE(sim.groupAssigned());
    EXPECT_TRUE(sim.groupModeSet());
    EXPECT_TRUE(sim.clockReversed());
    // Initialisation sets the block limit each time; RunsEveryStepAgainWhenCalledAgain relies on
    // this.
    EXPECT_EQ(driverState().blockLimit, VXHW_BLOCK_LIMIT);
    // lastError reads the text and clears it, so each case starts the next check from "No error".
    EXPECT_EQ(lastError(), "No error");
    EXPECT_TRUE(marginUntouched());
}

TEST_F(InitTest, LongestDescriptionFitsIn114Bytes)
{
    // Each field now takes its widest form of eight hex digits, so this is the longest
    // description: 113 characters plus the terminator fill exactly 114 bytes.
    sim.identity().driverVersion = 0xffffffff;
    sim.identity().serialNumber = 0xfedcba98;
    sim.identity().baseAddress = 0x80000000;
    ASSERT_EQ(vxHwInitialize(info), VX_OK);
    EXPECT_STREQ(info, "Nidaq Version: ffffffff, National Instruments PCI-DIO-32HS, "
                       "Serial Number: 0xfedcba98, Base Address: 0x80000000, ");
    EXPECT_EQ(std::strlen(info), 113u);
    EXPECT_TRUE(marginUntouched());
}

TEST_F(InitTest, BoardOfAnotherTypeIsReportedInTextAndIndex)
{
    // Any code other than the PCI-DIO-32HS type counts as no card. The description names the
    // version and then the fatal error, and nothing after T is called.
    sim.identity().boardType = 205;
    EXPECT_EQ(vxHwInitialize(info), VX_ERR_OUTPUT_CARD);
    EXPECT_STREQ(info, "Nidaq Version: 6920, FATAL ERROR: Voxtera Interface Card not found!, ");
    EXPECT_EQ(sim.trace(), "V T");
    EXPECT_FALSE(sim.groupAssigned());
    EXPECT_EQ(lastError(), "Cannot find the card");
    // The second read gives "No error", which shows that the first read cleared the index.
    EXPECT_EQ(lastError(), "No error");
}

TEST_F(InitTest, QueriesWhoseStatusIsNotExamined)
{
    // A failing version query leaves the version at 0 and initialisation goes on.
    sim.faults().failDriverVersion = true;
    ASSERT_EQ(vxHwInitialize(info), VX_OK);
    EXPECT_STREQ(info, "Nidaq Version: 0, National Instruments PCI-DIO-32HS, "
                       "Serial Number: 0x1a2b3c4d, Base Address: 0xe000, ");

    // A failing board-type query leaves the code at 0: no board of the right type.
    sim.faults().failDriverVersion = false;
    sim.faults().failBoardType = true;
    // A zero board type is treated like a wrong type, so this fails the same way as
    // BoardOfAnotherTypeIsReportedInTextAndIndex.
    EXPECT_EQ(vxHwInitialize(info), VX_ERR_OUTPUT_CARD);
    EXPECT_STREQ(info, "Nidaq Version: 6920, FATAL ERROR: Voxtera Interface Card not found!, ");
    EXPECT_EQ(lastError(), "Cannot find the card");
}

// One row per configuration step that can fail. arrange sets the fault, and the other fields give
// what must be seen after vxHwInitialize returns VX_ERR_OUTPUT_CARD.
struct ConfigFailure {
    const char *name;
    std::function<void(SimulatedBoard::Faults &)> arrange;
    const char *text;  // the error text
    const char *info;  // the description so far
    const char *trace; // the calls made, the failing one last
};

// Each field is appended only after its query succeeds. A failed serial number therefore leaves
// the text at the board type, and a failed base address leaves it at the serial number.
const char kUpToType[] = "Nidaq Version: 6920, National Instruments PCI-DIO-32HS, ";
const char kUpToSerial[] = "Nidaq Version: 6920, National Instruments PCI-DIO-32HS, "
                           "Serial Number: 0x1a2b3c4d, ";
const char kFull[] = "Nidaq Version: 6920, National Instruments PCI-DIO-32HS, "
                     "Serial Number: 0x1a2b3c4d, Base Address: 0xe000, ";

// Rows follow the order of initialisation, and each trace ends with the failing call marked "!".
// Nothing after the failure is called, not even the synchronisation.
const ConfigFailure kConfigFailures[] = {
    {"SerialNumber", [](auto &f) { f.failSerialNumber = true; }, "Cannot get serial number",
     kUpToType, "V T D15280!"},
    {"BaseAddress", [](auto &f) { f.failBaseAddress = true; }, "Cannot get base address",
     kUpToSerial, "V T D15280 D12100!"},
    {"PortAssignment", [](auto &f) { f.failPortAssignment = true; }, "Cannot assign ports",
     kFull, "V T D15280 D12100 P4,0,1!"},
    {"PortGrouping", [](auto &f) { f.failPortGrouping = true; }, "Cannot group ports", kFull,
     "V T D15280 D12100 P4,0,1 G3,0,0,0,0!"},
    {"ClockLine", [](auto &f) { f.failParameterWrite = true; }, "Cannot reverse PCLK", kFull,
     "V T D15280 D12100 P4,0,1 G3,0,0,0,0 W13120=27010!"},
};

// Lets gtest print the row's name instead of dumping the struct's bytes.
void PrintTo(const ConfigFailure &c, std::ostream *os) { *os << c.name; }

class ConfigFailureTest : public InitTest, public ::testing::WithParamInterface<ConfigFailure> {};

TEST_P(ConfigFailureTest, StopsAtTheFailingStep)
{
    const ConfigFailure &c = GetParam();
    c.arrange(sim.faults());
    EXPECT_EQ(vxHwInitialize(info), VX_ERR_OUTPUT_CARD);
    EXPECT_STREQ(info, c.info);
    EXPECT_EQ(sim.trace(), c.trace);
    EXPECT_EQ(lastError(), c.text);
    EXPECT_TRUE(marginUntouched());
}

INSTANTIATE_TEST_SUITE_P(Steps, ConfigFailureTest, ::testing::ValuesIn(kConfigFailures),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(InitTest, CardThatNeverRaisesRequestIsResetAndInitialisationSucceeds)
{
    // When REQ2 never rises, the synchronisation at the end of initialisation reads I0 and then
    // pulses both strobes as a global reset. Initialisation still returns VX_OK and records no
    // error.
    sim.faults().req2NeverRises = true;
    ASSERT_EQ(vxHwInitialize(info), VX_OK);
    EXPECT_EQ(sim.trace(), std::string("V T D15280 D12100 ") + kConfigure +
                               " S R I0 L1=1 L3=1 X L1=0 L3=0");
    EXPECT_EQ(lastError(), "No error");
}

TEST_F(InitTest, RunsEveryStepAgainWhenCalledAgain)
{
    ASSERT_EQ(vxHwInitialize(info), VX_OK);
    // The block limit is changed between the calls to show that the second initialisation restores
    // it.
    driverState().blockLimit = 10;
    ASSERT_EQ(vxHwInitialize(info), VX_OK);
    std::string once = std::string("V T D15280 D12100 ") + kConfigure + " S R I1";
    // The trace is exactly two copies of one run, so a repeated initialisation skips no step.
    EXPECT_EQ(sim.trace(), once + " " + once);
    EXPECT_EQ(driverState().blockLimit, VXHW_BLOCK_LIMIT);
}

// A board that cannot be reached (its driver library missing, or one of its operations):
// initialisation says so with index 6 and an empty description, every other call fails
// without touching the board, and each initialisation tries again until the board is there.
TEST_F(InitTest, UnreachableBoardIsReportedUntilItIsFound)
{
#if defined(VX_HW_TEST_STANDIN)
    GTEST_SKIP() << "the stand-in is reached through its library: see the OrdinalBinding tests";
#endif
    sim.setReachable(false);
    const Record swap = {3, 0, 0, 0, 0, 0, 0};
    const Record reset = {0, 0, 0, 0, 0, 0, 0};
    std::vector<uint32_t> data = pattern(16);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(vxHwInitialize(info), VX_ERR_OUTPUT_CARD);
        EXPECT_STREQ(info, "");
        EXPECT_TRUE(marginUntouched());
        // Each initialisation tries once more to reach the board, so the attempt count follows the
        // loop counter.
        EXPECT_EQ(sim.connectAttempts(), attempt);
        EXPECT_EQ(lastError(), "Cannot find the card");
        const struct {
            const char *name;
            std::function<unsigned()> call;
        } calls[] = {
            {"command", [&] { return vxHwSendCommand(swap.data()); }},
            {"synchronise", [&] { return vxHwSendCommand(reset.data()); }},
            {"null command", [] { return vxHwSendCommand(nullptr); }},
            {"data", [&] { return vxHwSendData(data.data()); }},
            {"shutdown", [] { return vxHwShutDown(); }},
        };
        for (const auto &c : calls) {
            EXPECT_EQ(c.call(), VX_ERR_OUTPUT_CARD) << c.name;
            EXPECT_EQ(lastError(), "Cannot find the card") << c.name;
        }
        // A global reset reports failure only through its nonzero result and leaves the error
        // index alone.
        EXPECT_NE(vxHwDoGlobalReset(), 0);
        EXPECT_EQ(lastError(), "No error"); // a reset records nothing
        // Every failing call above returns before it touches the board, so the trace stays empty.
        EXPECT_EQ(sim.trace(), "") << "no board operation may be called";
    }

    sim.setReachable(true);
    ASSERT_EQ(vxHwInitialize(info), VX_OK);
    EXPECT_STREQ(info, "Nidaq Version: 6920, National Instruments PCI-DIO-32HS, "
                       "Serial Number: 0x1a2b3c4d, Base Address: 0xe000, ");
    ASSERT_EQ(vxHwSendCommand(swap.data()), VX_OK);
    EXPECT_EQ(vxHwDoGlobalReset(), 0);
    EXPECT_EQ(vxHwShutDown(), VX_OK);
    EXPECT_EQ(lastError(), "No error");
    // Once found, the board stays: no further attempt to find it.
    ASSERT_EQ(vxHwInitialize(info), VX_OK);
    EXPECT_EQ(sim.connectAttempts(), 4);
}

TEST_F(InitTest, NullInfoIsRefused)
{
    // A null buffer is refused before any board operation.
    EXPECT_EQ(vxHwInitialize(nullptr), VX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(sim.trace(), "");
}

// ---- Shutdown --------------------------------------------------------------------------------

TEST_F(HwTest, ShutDownWaitsForTheLastBlockBeforeDissolvingTheGroup)
{
    initialise();
    std::vector<uint32_t> data = pattern(VX_PLANE_PIXELS);
    ASSERT_EQ(send({4, 0, 0, 0, 0, 0, 0}), VX_OK);
    ASSERT_EQ(vxHwSendData(data.data()), VX_OK);
    sim.clearLog();
    ASSERT_GT(sim.wordsInFlight(), 0u);

    ASSERT_EQ(vxHwShutDown(), VX_OK);
    // Shutdown first waits for the plane in flight (S R) and checks REQ2 (I1). It then queries and
    // releases again (S R) and dissolves the group with P0,0,0, so the whole block reaches the
    // card before the group goes.
    EXPECT_EQ(sim.trace(), "S R I1 S R P0,0,0");
    EXPECT_EQ(sim.wordsInFlight(), 0u);
    ASSERT_EQ(sim.messages().size(), 1u);
    EXPECT_EQ(sim.messages()[0].size, uint64_t(VX_PLANE_PIXELS));
    EXPECT_EQ(sim.messages()[0].checksum, SimulatedBoard::checksum(data.data(), data.size()));
    EXPECT_FALSE(sim.groupAssigned());
    // The driver's state outlives shutdown.
    EXPECT_EQ(driverState().pendingDataSize, uint32_t(VX_PLANE_PIXELS));
    EXPECT_EQ(lastError(), "No error");
}

TEST_F(HwTest, ShutDownFailures)
{
    initialise();
    // A failed dissolve returns VX_ERR_OUTPUT_CARD with its own text and leaves the group
    // configured.
    sim.faults().failPortDissolve = true;
    EXPECT_EQ(vxHwShutDown(), VX_ERR_OUTPUT_CARD);
    EXPECT_EQ(sim.trace(), "S R I1 S R P0,0,0!");
    EXPECT_EQ(lastError(), "Cannot unconfigure group");

    EXPECT_TRUE(sim.groupAssigned());

    // A transfer that never finishes keeps the group configured.
    sim.faults().failPortDissolve = false;
    std::vector<uint32_t> data = pattern(VX_PLANE_PIXELS);
    ASSERT_EQ(send({4, 0, 0, 0, 0, 0, 0}), VX_OK);
    drain();
    // With no words ever taken, the wait inside shutdown times out. The block output is ended (S
    // R) and the dissolve is never reached.
    sim.faults().wordsBeforeStall = 0;
    ASSERT_EQ(vxHwSendData(data.data()), VX_OK);
    sim.clearLog();
    EXPECT_EQ(vxHwShutDown(), VX_ERR_OUTPUT_CARD);
    EXPECT_EQ(sim.trace(), "S R"); // the block output is ended, the group stays
    EXPECT_EQ(lastError(), "Timeout waiting for swap");
    EXPECT_TRUE(sim.groupAssigned());
    // Ending the block before the card has taken it is expected here, so TearDown must not flag
    // the aborted message.
    expectAborts = true;
}

// ---- Error texts -----------------------------------------------------------------------------

TEST_F(HwTest, ErrorTextOfEveryIndex)
{
    // The texts in index order; the static_assert keeps the table's length tied to kErrorCount.
    const char *expected[] = {
        "No error",
        "General error",
        "Timeout waiting for REQ2 to go high at start of handshake",
        "Timeout waiting for REQ2 to go low at end of handshake",
        "Timeout waiting for REQ2 to go high at end of handshake",
        "Timeout waiting for previous transfer to finish",
        "Cannot find the card",
        "Cannot get version",
        "Cannot get serial number",
        "Cannot get base address",
        "Cannot assign ports",
        "Cannot group ports",
        "Cannot reverse PCLK",
        "Cannot unconfigure group",
        "Timeout waiting for swap",
        "Cannot perform line out",
        "Cannot perform block out",
    };
    static_assert(sizeof expected / sizeof expected[0] == kErrorCount);
    for (uint32_t i = 0; i < kErrorCount; ++i) {
        driverState().lastErrorIndex = i;
        EXPECT_EQ(lastError(), expected[i]) << i;
        // Reading any text resets the index to 0.
        EXPECT_EQ(driverState().lastErrorIndex, 0u);
    }
    // Indexes past the table, including the largest unsigned value, all give the same text, and
    // the index is cleared afterwards too.
    for (uint32_t i : {17u, 1000u, UINT32_MAX}) {
        driverState().lastErrorIndex = i;
        EXPECT_EQ(lastError(), "invlid error") << i;
        EXPECT_EQ(lastError(), "No error");
    }
}

TEST_F(HwTest, ErrorTextIsCutToTheBuffer)
{
    // The text is cut to size - 1 characters plus a terminator. Size 7 keeps "Cannot" (6 + 1),
    // size 1 gives "", and size 24 just fits the 23 characters of "Cannot perform line out".
    const struct {
        int size;
        const char *text;
    } cases[] = {{7, "Cannot"}, {1, ""}, {24, "Cannot perform line out"},
                 {25, "Cannot perform line out"}, {64, "Cannot perform line out"}};
    for (const auto &c : cases) {
        char text[80];
        std::memset(text, '#', sizeof text);
        driverState().lastErrorIndex = kLineOut;
        ASSERT_EQ(vxHwGetLastErrorString(c.size, text), VX_OK);
        EXPECT_STREQ(text, c.text) << c.size;
        // No byte at or beyond the given size may be written.
        for (size_t i = size_t(c.size); i < sizeof text; ++i)
            ASSERT_EQ(text[i], '#') << "byte " << i << " written with size " << c.size;
        EXPECT_EQ(driverState().lastErrorIndex, 0u);
    }
}

// Sizes of zero or below and a null buffer are refused without writing, and unlike a successful
// read they keep the index.
TEST_F(HwTest, ErrorTextRefusesBadArgumentsAndKeepsTheIndex)
{
    char text[8] = "keep";
    driverState().lastErrorIndex = kLineOut;
    EXPECT_EQ(vxHwGetLastErrorString(0, text), VX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vxHwGetLastErrorString(-1, text), VX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vxHwGetLastErrorString(INT_MIN, text), VX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vxHwGetLastErrorString(8, nullptr), VX_ERR_INVALID_ARGUMENT);
    EXPECT_STREQ(text, "keep");
    EXPECT_EQ(driverState().lastErrorIndex, uint32_t(kLineOut));
    EXPECT_EQ(lastError(), "Cannot perform line out");
}

TEST_F(HwTest, LaterSuccessKeepsTheLastError)
{
    initialise();
    // The second send succeeds but leaves the index from the failed one, so an error stays until
    // it is read.
    sim.faults().failLineOutput = {{1, 1}};
    EXPECT_EQ(send({3, 0, 0, 0, 0, 0, 0}), VX_ERR_OUTPUT_CARD);
    sim.faults().failLineOutput.reset();
    EXPECT_EQ(send({3, 0, 0, 0, 0, 0, 0}), VX_OK);
    EXPECT_EQ(lastError(), "Cannot perform line out");
}

// ---- The default board -----------------------------------------------------------------------

#if !defined(_WIN32) // the Windows build binds the board's driver library instead

TEST(HwDefaultBoard, IsASimulatedPciDio32Hs)
{
    resetDriverState();
    // With no board installed, the non-Windows build uses its default board. The static_cast below
    // relies on that board being a SimulatedBoard.
    installBoard(nullptr);
    installClock(nullptr);
    auto &sim = static_cast<SimulatedBoard &>(board());
    char info[114];
    ASSERT_EQ(vxHwInitialize(info), VX_OK);
    EXPECT_NE(std::strstr(info, "National Instruments PCI-DIO-32HS, "), nullptr) << info;
    std::vector<uint32_t> data = pattern(100);
    // A sub-plane from corner (0,0) to (9,9) announces 10 x 10 = 100 words, matching the pattern
    // sent next.
    const int region[VX_CMD_RECORD_INTS] = {VX_CMD_SUB_PLANE, 0, 0, 9, 9};
    ASSERT_EQ(vxHwSendCommand(region), VX_OK) << sim.trace();
    ASSERT_EQ(vxHwSendData(data.data()), VX_OK) << sim.trace();
    ASSERT_EQ(vxHwShutDown(), VX_OK) << sim.trace();

    EXPECT_TRUE(sim.violations().empty());
    // There are at least two messages, the sub-plane command and then the data, and the data comes
    // last.
    ASSERT_GE(sim.messages().size(), 2u);
    EXPECT_EQ(sim.messages().back().size, 100u);
    EXPECT_EQ(sim.messages().back().words, data);
    // This plain TEST has no fixture TearDown, so it resets the driver state itself.
    resetDriverState();
}

#endif

} // namespace
} // namespace vx::hw::test
