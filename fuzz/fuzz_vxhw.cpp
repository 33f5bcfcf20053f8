// Drives the card driver through its public functions in any order with any arguments, over
// the simulated board on a simulated clock, and checks every status and error index against
// what vxhw.h documents: initialisation, any 7-integer record, data blocks sized to the
// pending size and freed at the earliest moment the header allows (once the next send or
// shutdown has returned, so a transfer that still reads them is caught), global resets,
// shutdown, error texts with any size. The input may also change how the board and its card
// behave: their identity and configuration failures (every status stays predictable), their
// timing, and faults that break transfers and handshakes.
//
// While no such fault is in force, the board's log of handshake breaches must stay empty (a
// block output on an unconfigured group aside, which a send before initialisation or after
// shutdown causes) and every message the card receives must be one that was sent, in order,
// with its word count and checksum: complete once the driver has waited for it, cut short only
// by a global reset or a refused block output. After a fault the checks are the statuses, the
// error indices and memory safety, until an application's recovery (faults gone, a global
// reset and a synchronising command that succeed) makes the run clean again.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "board/simulated_board.h"
#include "driver.h"
#include "fuzz_calls.h"
#include "fuzz_support.h"
#include "vxhw.h"

using vx::hw::SimulatedBoard;
using vxfuzz::Calls;

namespace {

// A clock that moves on by a millisecond every time it is read, so that the driver's busy
// pauses end and transfers progress without real time passing.
class StepClock final : public vx::hw::Clock {
  public:
    std::uint64_t us = 1000000;
    std::uint64_t microseconds() noexcept override { return us += 1000; }
};

// The texts of the error indices, as applications receive them.
constexpr const char *kErrorTexts[] = {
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

const char *errorText(std::uint32_t index) { return index < 17 ? kErrorTexts[index] : "invlid error"; }

bool oneOf(std::uint32_t index, std::initializer_list<unsigned> allowed) {
    for (unsigned a : allowed)
        if (a == index) return true;
    return false;
}

void fail(const char *what) {
    std::fprintf(stderr, "vxfuzz: %s\n", what);
    std::abort();
}

// A message the card should receive.
struct Expected {
    SimulatedBoard::MessageKind kind = SimulatedBoard::MessageKind::Command;
    std::uint64_t size = 0;
    std::vector<std::uint32_t> words; // a command's words
    std::uint32_t seed = 0;           // a data block's pattern
    std::uint64_t checksum = 0;       // of all `size` words
    bool mayBeCut = false;            // a reset or a refused block output may end it early

    std::uint32_t word(std::uint64_t i) const {
        return kind == SimulatedBoard::MessageKind::Command ? words[i] : vxfuzz::patternWord(seed, i);
    }
    std::uint64_t prefixChecksum(std::uint64_t n) const {
        if (kind == SimulatedBoard::MessageKind::Command)
            return SimulatedBoard::checksum(words.data(), std::size_t(n));
        std::vector<std::uint32_t> w{};
        w.resize(std::size_t(n));
        for (std::uint64_t i = 0; i < n; ++i) w[i] = word(i);
        return SimulatedBoard::checksum(w.data(), w.size());
    }
};

struct Harness {
    StepClock clock;
    SimulatedBoard sim{clock};
    bool clean = true;
    std::uint32_t pending = 0;      // the driver's pending data size, as the header defines it
    std::uint32_t errorIndex = 0;   // the last error index, as the calls have left it
    // The data block of the last vxHwSendData, kept until the next send or shutdown returns.
    std::uint32_t *data = nullptr;
    std::deque<Expected> expected;
    std::size_t matched = 0; // expected messages before this one are settled
    std::uint64_t wordBudget = 16u << 20;

    // Whether the board's driver library has been found (vxHwInitialize looks for it until it
    // does); a board made unreachable before the first initialisation is not found.
    bool connected = true, reachable = true, initialised = false;

    bool configured() const { return sim.groupAssigned() && sim.groupModeSet(); }

    // Without a board every send and the shutdown fail with index 6, touching nothing.
    bool refusedWithoutBoard(unsigned status) {
        if (connected) return false;
        VXFUZZ_CHECK(status == VX_ERR_OUTPUT_CARD);
        checkIndex(status, {6});
        matchMessages(false);
        return true;
    }

    // ---- After every call ----------------------------------------------------------------

    // The error index after a call: unchanged by a success or a refusal, one of `allowed`
    // after a failure of the card or the board.
    void checkIndex(unsigned status, std::initializer_list<unsigned> allowed) {
        const std::uint32_t now = vx::hw::driverState().lastErrorIndex;
        if (status == VX_ERR_OUTPUT_CARD) {
            if (!oneOf(now, allowed)) fail("error index not documented for the call");
        } else if (now != errorIndex) {
            fail("error index changed without a failure");
        }
        errorIndex = now;
    }

    // Compares the messages the card has received with the ones sent, then forgets them (all
    // but one still on its way). `final`: nothing is on its way any more.
    void matchMessages(bool final) {
        const auto &ms = sim.messages();
        for (const std::string &v : sim.violations()) {
            // A send before initialisation or after shutdown.
            if (v == "block output on a group that is not configured") continue;
            // After a fault the card may see a strobe left raised and the like; a block read
            // after the application got it back is the driver's fault whatever happened.
            if (!clean && v.rfind("words of a block changed", 0) != 0) continue;
            std::fprintf(stderr, "vxfuzz: handshake breach: %s\n", v.c_str());
            std::abort();
        }
        const bool lastOnItsWay = !ms.empty() && sim.wordsInFlight() > 0;
        std::size_t j = matched;
        for (std::size_t i = 0; i < ms.size(); ++i) {
            const SimulatedBoard::Message &m = ms[i];
            const bool open = i + 1 == ms.size() && lastOnItsWay && !final;
            // Expected messages that never arrived must be ones that could be cut.
            for (;; ++j) {
                if (j >= expected.size()) {
                    if (clean) fail("a message that was not sent");
                    break;
                }
                const Expected &e = expected[j];
                if (m.kind == e.kind && m.size <= e.size &&
                    (open || m.size == e.size || e.mayBeCut) &&
                    (open || m.checksum == (m.size == e.size ? e.checksum : e.prefixChecksum(m.size))))
                    break;
                if (clean && !e.mayBeCut) {
                    std::fprintf(stderr,
                                 "vxfuzz: message %zu: kind %d, %llu words, checksum %llx; expected "
                                 "kind %d, %llu words, checksum %llx\n",
                                 j, int(m.kind), (unsigned long long)m.size,
                                 (unsigned long long)m.checksum, int(e.kind),
                                 (unsigned long long)e.size, (unsigned long long)e.checksum);
                    std::abort();
                }
            }
            if (j < expected.size() && !open) ++j;
        }
        if (final && clean)
            for (; j < expected.size(); ++j)
                if (!expected[j].mayBeCut) fail("a message sent but never received");
        matched = std::min(j, expected.size());
        sim.clearLog();
        // Settled expectations are not needed any more.
        while (matched > 0 && expected.size() > 1) {
            expected.pop_front();
            --matched;
        }
    }

    // The header's promise: the block may go once the next send or shutdown has returned.
    void releaseData() {
        std::free(data);
        data = nullptr;
    }

    // ---- Calls ----------------------------------------------------------------------------

    void initialise(Calls &in) {
        const bool null = in.byte() % 16 == 0;
        char *info = null ? nullptr : static_cast<char *>(std::malloc(114));
        if (info) std::memset(info, 0x5a, 114);
        if (info) initialised = true;
        if (info && !connected && !reachable) {
            // The board's driver library is missing: nothing but an empty description.
            const unsigned status = vxHwInitialize(info);
            VXFUZZ_CHECK(status == VX_ERR_OUTPUT_CARD && info[0] == '\0');
            checkIndex(status, {6});
            std::free(info);
            matchMessages(false);
            return;
        }
        if (info) connected = true;
        // What the header documents for this board.
        const SimulatedBoard::Identity id = sim.identity();
        const SimulatedBoard::Faults &f = sim.faults();
        char want[256];
        std::uint32_t wantIndex = 0;
        {
            int n = std::snprintf(want, sizeof want, "Nidaq Version: %x, ",
                                  f.failDriverVersion ? 0u : id.driverVersion);
            const int type = f.failBoardType ? 0 : id.boardType;
            if (type != 211) {
                std::snprintf(want + n, sizeof want - n, "FATAL ERROR: Voxtera Interface Card not found!, ");
                wantIndex = 6;
            } else {
                n += std::snprintf(want + n, sizeof want - n, "National Instruments PCI-DIO-32HS, ");
                if (f.failSerialNumber) {
                    wantIndex = 8;
                } else {
                    n += std::snprintf(want + n, sizeof want - n, "Serial Number: 0x%x, ", id.serialNumber);
                    if (f.failBaseAddress) wantIndex = 9;
                    else std::snprintf(want + n, sizeof want - n, "Base Address: 0x%x, ", id.baseAddress);
                }
            }
            if (wantIndex == 0 && f.failPortAssignment) wantIndex = 10;
            if (wantIndex == 0 && f.failPortGrouping) wantIndex = 11;
            if (wantIndex == 0 && f.failParameterWrite) wantIndex = 12;
        }
        const unsigned status = vxHwInitialize(info);
        if (!info) {
            VXFUZZ_CHECK(status == VX_ERR_INVALID_ARGUMENT);
            checkIndex(status, {});
        } else {
            VXFUZZ_CHECK(std::memchr(info, 0, 114) != nullptr);
            VXFUZZ_CHECK(std::strlen(info) <= 113);
            VXFUZZ_CHECK(std::strncmp(info, want, 113) == 0);
            if (wantIndex != 0) {
                VXFUZZ_CHECK(status == VX_ERR_OUTPUT_CARD);
                checkIndex(status, {unsigned(wantIndex)});
            } else if (clean) {
                VXFUZZ_CHECK(status == VX_OK);
                checkIndex(status, {});
            } else {
                VXFUZZ_CHECK(status == VX_OK || status == VX_ERR_OUTPUT_CARD);
                checkIndex(status, {5, 14});
            }
        }
        std::free(info);
        matchMessages(false);
    }

    void shutDown() {
        const unsigned status = vxHwShutDown();
        releaseData();
        if (refusedWithoutBoard(status)) return;
        if (clean) {
            VXFUZZ_CHECK(status == (sim.faults().failPortDissolve ? VX_ERR_OUTPUT_CARD : VX_OK));
            // Nothing is on its way after a shutdown.
            VXFUZZ_CHECK(sim.wordsInFlight() == 0);
        } else {
            VXFUZZ_CHECK(status == VX_OK || status == VX_ERR_OUTPUT_CARD);
        }
        checkIndex(status, {5, 13, 14});
        matchMessages(false);
    }

    void sendCommand(Calls &in) {
        const std::uint8_t s = in.byte();
        const bool null = s == 255;
        int type = s < 224 ? int(s % 10) - 1 : in.integer();
        int *record = null ? nullptr : static_cast<int *>(std::malloc(VX_CMD_RECORD_INTS * sizeof(int)));
        if (record) {
            record[0] = type;
            for (int i = 1; i < VX_CMD_RECORD_INTS; ++i) record[i] = in.integer();
        }
        // The documented refusals, and the words and size of what is sent.
        auto span = [](int a, int b) { return std::uint64_t(std::llabs((long long)b - a)) + 1; };
        bool refused = null || type < 0 || type > 7;
        int words = 0;
        std::uint32_t newPending = pending;
        if (!refused) {
            switch (type) {
            case 0: break;
            case 1: case 2: case 3: words = 2; break;
            case 4: words = 2, newPending = VX_PLANE_PIXELS; break;
            case 6: words = 2, newPending = VX_VOLUME_PIXELS; break;
            case 5: {
                words = 5;
                const std::uint64_t w = span(record[1], record[3]), h = span(record[2], record[4]);
                if (w * h > VX_PLANE_PIXELS) refused = true;
                else newPending = std::uint32_t(w * h);
                break;
            }
            case 7: {
                words = 7;
                const std::uint64_t w = span(record[1], record[4]), h = span(record[2], record[5]),
                                    d = span(record[3], record[6]);
                if (w > VX_VOLUME_PIXELS || h > VX_VOLUME_PIXELS || d > VX_VOLUME_PIXELS ||
                    w * h * d > VX_VOLUME_PIXELS)
                    refused = true;
                else
                    newPending = std::uint32_t(w * h * d);
                break;
            }
            }
        }
        std::vector<std::uint32_t> sent;
        if (!refused)
            for (int i = 0; i < words; ++i) sent.push_back(std::uint32_t(record[i]));
        const bool wasConfigured = configured();

        const unsigned status = vxHwSendCommand(record);
        std::free(record); // the driver copied the words
        releaseData();
        if (refusedWithoutBoard(status)) return;

        if (refused) {
            // A refused call still waits for the transfer in flight first.
            if (clean) VXFUZZ_CHECK(status == VX_ERR_INVALID_ARGUMENT);
            else VXFUZZ_CHECK(status == VX_ERR_INVALID_ARGUMENT || status == VX_ERR_OUTPUT_CARD);
            checkIndex(status, {5, 14});
            matchMessages(false);
            return;
        }
        if (type == 0) {
            if (clean) VXFUZZ_CHECK(status == VX_OK);
            else VXFUZZ_CHECK(status == VX_OK || status == VX_ERR_OUTPUT_CARD);
            checkIndex(status, {5, 14});
            matchMessages(false);
            return;
        }
        if (clean) {
            // Every command has words, so an unconfigured group refuses its block output.
            VXFUZZ_CHECK(status == (wasConfigured ? VX_OK : VX_ERR_OUTPUT_CARD));
            checkIndex(status, {16});
        } else {
            VXFUZZ_CHECK(status == VX_OK || status == VX_ERR_OUTPUT_CARD);
            checkIndex(status, {2, 3, 5, 14, 15, 16});
        }
        // A failed wait for the previous transfer (5, 14) comes before the command is taken.
        const bool taken = status == VX_OK || !oneOf(errorIndex, {5, 14});
        if (taken) pending = newPending;
        if (clean || status == VX_OK) {
            Expected e;
            e.kind = SimulatedBoard::MessageKind::Command;
            e.size = sent.size();
            e.words = sent;
            e.checksum = SimulatedBoard::checksum(sent.data(), sent.size());
            e.mayBeCut = status != VX_OK;
            expected.push_back(std::move(e));
        }
        matchMessages(false);
    }

    void sendData(Calls &in) {
        const std::uint8_t s = in.byte();
        const bool null = s % 32 == 0;
        const std::uint32_t seed = in.raw32();
        const std::uint32_t count = pending;
        // Every word is made, copied, checked and summed several times over: a run sends at most
        // a volume's worth, which reaches everything large blocks reach (the chunks of the
        // volume included) and keeps the run well under a second.
        if (!null && connected) {
            if (count > wordBudget) return;
            wordBudget -= count;
        }
        if (!connected) {
            // Nothing may be read: one word stands for the block.
            std::uint32_t *one = static_cast<std::uint32_t *>(std::malloc(4));
            const unsigned status = vxHwSendData(null ? nullptr : one);
            std::free(one);
            releaseData();
            refusedWithoutBoard(status);
            return;
        }
        std::uint32_t *block = nullptr;
        std::uint64_t sum = 0;
        if (!null) {
            // Exactly the pending size: a read past it is the driver's.
            block = static_cast<std::uint32_t *>(std::malloc(count ? std::size_t(count) * 4 : 1));
            VXFUZZ_CHECK(block != nullptr);
            for (std::uint32_t i = 0; i < count; ++i) block[i] = vxfuzz::patternWord(seed, i);
            sum = SimulatedBoard::checksum(block, count);
        }
        const bool wasConfigured = configured();
        const unsigned status = vxHwSendData(block);
        releaseData();
        data = block;

        if (null) {
            // A refused call still waits for the transfer in flight first.
            if (clean) VXFUZZ_CHECK(status == VX_ERR_INVALID_ARGUMENT);
            else VXFUZZ_CHECK(status == VX_ERR_INVALID_ARGUMENT || status == VX_ERR_OUTPUT_CARD);
            checkIndex(status, {5, 14});
            matchMessages(false);
            return;
        }
        if (clean) {
            VXFUZZ_CHECK(status == (wasConfigured || count == 0 ? VX_OK : VX_ERR_OUTPUT_CARD));
            checkIndex(status, {16});
        } else {
            VXFUZZ_CHECK(status == VX_OK || status == VX_ERR_OUTPUT_CARD);
            checkIndex(status, {2, 3, 5, 14, 15, 16});
        }
        if (clean || status == VX_OK) {
            Expected e;
            e.kind = SimulatedBoard::MessageKind::Data;
            e.size = count;
            e.seed = seed;
            e.checksum = sum;
            e.mayBeCut = status != VX_OK;
            expected.push_back(std::move(e));
        }
        matchMessages(false);
    }

    void globalReset() {
        // Whatever is on its way may be cut short.
        if (!expected.empty()) expected.back().mayBeCut = true;
        const bool failing = sim.faults().failLineOutput &&
                             sim.faults().failLineOutput->line == 3 &&
                             sim.faults().failLineOutput->state == 0;
        const int result = vxHwDoGlobalReset();
        VXFUZZ_CHECK(failing || !connected ? result != 0 : result == 0);
        checkIndex(VX_OK, {});
        matchMessages(false);
    }

    void get(Calls &in) {
        const int id = in.integer();
        const bool null = in.byte() % 8 == 0;
        int out[2] = {-7, -7};
        const unsigned status = vxHwGet(id, null ? nullptr : out);
        VXFUZZ_CHECK(out[1] == -7);
        if (null || id < 0 || id > 2) {
            VXFUZZ_CHECK(status == VX_ERR_INVALID_ARGUMENT && out[0] == -7);
        } else {
            VXFUZZ_CHECK(status == VX_OK);
            VXFUZZ_CHECK(out[0] == (id == 0 ? 1024 : id == 1 ? 748 : 20));
        }
        checkIndex(status, {});
    }

    void lastErrorString(Calls &in) {
        int size = in.integer();
        if (size > 65536) size %= 65537;
        const bool null = in.byte() % 8 == 0;
        // Exactly `size` bytes; one guarded byte for a size of 0 or less.
        const std::size_t bytes = size > 0 ? std::size_t(size) : 1;
        char *text = static_cast<char *>(std::malloc(bytes));
        VXFUZZ_CHECK(text != nullptr);
        std::memset(text, 0x5a, bytes);
        const unsigned status = vxHwGetLastErrorString(size, null ? nullptr : text);
        if (null || size <= 0) {
            VXFUZZ_CHECK(status == VX_ERR_INVALID_ARGUMENT);
            for (std::size_t i = 0; i < bytes; ++i) VXFUZZ_CHECK(text[i] == 0x5a);
            checkIndex(status, {});
        } else {
            VXFUZZ_CHECK(status == VX_OK);
            const char *full = errorText(errorIndex);
            const std::size_t n = std::min(std::strlen(full), std::size_t(size) - 1);
            VXFUZZ_CHECK(std::strncmp(text, full, n) == 0 && text[n] == '\0');
            VXFUZZ_CHECK(vx::hw::driverState().lastErrorIndex == 0);
            errorIndex = 0;
        }
        std::free(text);
    }

    // The board's identity and the configuration steps' failures: every status stays
    // predictable, so the run stays clean.
    void configure(Calls &in) {
        const std::uint8_t s = in.byte();
        SimulatedBoard::Identity &id = sim.identity();
        SimulatedBoard::Faults &f = sim.faults();
        switch (s % 14) {
        case 0: id.boardType = in.byte() % 2 ? 211 : std::int16_t(in.integer()); break;
        case 1: id.driverVersion = in.raw32(); break;
        case 2: id.serialNumber = in.raw32(); break;
        case 3: id.baseAddress = in.raw32(); break;
        case 4: f.failDriverVersion = !f.failDriverVersion; break;
        case 5: f.failBoardType = !f.failBoardType; break;
        case 6: f.failSerialNumber = !f.failSerialNumber; break;
        case 7: f.failBaseAddress = !f.failBaseAddress; break;
        case 8: f.failPortAssignment = !f.failPortAssignment; break;
        case 9: f.failPortDissolve = !f.failPortDissolve; break;
        case 10: f.failPortGrouping = !f.failPortGrouping; break;
        case 11: f.failParameterWrite = !f.failParameterWrite; break;
        case 12:
            // The board's driver library missing: only before the first initialisation, as a
            // board once found stays reachable.
            if (!initialised) {
                sim.setReachable(false);
                reachable = connected = false;
            }
            break;
        case 13:
            sim.setReachable(true);
            reachable = true;
            break;
        }
    }

    // The card's speed and latencies; beyond the driver's limits they are faults.
    void timing(Calls &in) {
        static constexpr std::uint32_t kRates[] = {20000, 1000, 100000, 5000, 0};
        const std::uint8_t s = in.byte();
        switch (s % 3) {
        case 0: {
            const std::uint32_t rate = kRates[in.byte() % 5];
            sim.setRate(rate);
            if (rate == 0) clean = false;
            break;
        }
        case 1: {
            // The driver gives a card VXHW_WAIT_READS status queries (a millisecond each here)
            // to begin the previous block.
            const std::uint32_t ms = std::uint32_t(in.integer()) % 8000;
            sim.setStartDelay(ms);
            if (ms >= 4000) clean = false;
            break;
        }
        case 2: {
            const std::uint32_t reads = std::uint32_t(in.integer()) % 8000;
            sim.setReq2Latency(reads);
            if (reads >= 4000) clean = false;
            break;
        }
        }
    }

    // Faults that break the handshake or the transfers.
    void fault(Calls &in) {
        SimulatedBoard::Faults &f = sim.faults();
        switch (in.byte() % 5) {
        case 0: f.req2NeverRises = true; break;
        case 1: f.req2NeverFalls = true; break;
        case 2: {
            const std::uint8_t b = in.byte();
            f.failLineOutput = SimulatedBoard::LineChange{std::int16_t(b & 1 ? 3 : 1), std::int16_t(b >> 1 & 1)};
            break;
        }
        case 3: f.blockOutputsBeforeFailure = in.byte() % 4; break;
        case 4: f.wordsBeforeStall = std::int64_t(std::uint32_t(in.integer())); break;
        }
        clean = false;
    }

    // The faults go; the application resets the card and synchronises. When both succeed the
    // run is clean again.
    void recover() {
        SimulatedBoard::Faults &f = sim.faults();
        f.req2NeverRises = f.req2NeverFalls = false;
        f.failLineOutput.reset();
        f.blockOutputsBeforeFailure = -1;
        f.wordsBeforeStall = -1;
        sim.setRate(SimulatedBoard::kDefaultRate);
        sim.setStartDelay(0);
        sim.setReq2Latency(0);
        if (!connected) return;
        if (!expected.empty()) expected.back().mayBeCut = true;
        const int reset = vxHwDoGlobalReset();
        VXFUZZ_CHECK(reset == 0);
        checkIndex(VX_OK, {});
        const int sync[VX_CMD_RECORD_INTS] = {VX_CMD_RESET};
        const unsigned status = vxHwSendCommand(sync);
        releaseData();
        if (clean) VXFUZZ_CHECK(status == VX_OK);
        else VXFUZZ_CHECK(status == VX_OK || status == VX_ERR_OUTPUT_CARD);
        checkIndex(status, {5, 14});
        matchMessages(false);
        if (status == VX_OK && !clean) {
            sim.clearLog();
            expected.clear();
            matched = 0;
            clean = true;
        }
    }

    // Time passes while the application does something else; the card keeps taking words.
    void idle(Calls &in) {
        clock.us += std::uint64_t(in.byte()) * 1000;
        std::uint32_t remaining = 0;
        sim.blockTransferStatus(vx::hw::kDevice, vx::hw::kGroup, &remaining);
        matchMessages(false);
    }

    // Lets the card take what is still on its way (a card that recovers from its faults), so
    // that a block the driver still reads after the header let it go is caught.
    void finish() {
        sim.faults() = SimulatedBoard::Faults{};
        sim.setRate(SimulatedBoard::kDefaultRate);
        sim.setStartDelay(0);
        std::uint32_t remaining = 1;
        for (int i = 0; i < 20000 && remaining != 0; ++i)
            sim.blockTransferStatus(vx::hw::kDevice, vx::hw::kGroup, &remaining);
        VXFUZZ_CHECK(remaining == 0);
        matchMessages(true);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
    Calls in(bytes, size);
    Harness h;
    vx::hw::resetDriverState();
    vx::hw::installClock(&h.clock);
    vx::hw::installBoard(&h.sim);
    while (!in.done()) {
        switch (in.byte() % 16) {
        case 0: h.initialise(in); break;
        case 1: h.shutDown(); break;
        case 2: case 3: case 4: h.sendCommand(in); break;
        case 5: case 6: h.sendData(in); break;
        case 7: h.globalReset(); break;
        case 8: h.get(in); break;
        case 9: h.lastErrorString(in); break;
        case 10: h.configure(in); break;
        case 11: h.timing(in); break;
        case 12: h.fault(in); break;
        case 13: h.recover(); break;
        case 14: h.idle(in); break;
        default: break;
        }
    }
    h.finish();
    vx::hw::installBoard(nullptr);
    vx::hw::installClock(nullptr);
    vx::hw::resetDriverState();
    h.releaseData();
    return 0;
}
