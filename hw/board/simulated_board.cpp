// The simulated board and its display card. Time-based: the card takes rate x elapsed
// milliseconds of words whenever the board is called, so a transfer progresses only as the
// clock moves, and a clock that tests step by hand makes every run alike.
#include "simulated_board.h"

#include <algorithm>
#include <cstdio>

namespace vx::hw {

namespace {

// The status the board gives for a failing or refused call.
constexpr BoardStatus kFailure = -10003;

// Start value of the 64-bit FNV-1a hash; checksum() and every new Message begin from it, so a
// message's running hash equals checksum() over all its words, however receive() split them.
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

// Folds one word into the hash as four bytes, least significant first, each XORed in and then
// multiplied by the prime.
uint64_t mix(uint64_t hash, uint32_t word) noexcept
{
    for (int byte = 0; byte < 4; ++byte) {
        hash ^= (word >> (8 * byte)) & 0xffu;
        hash *= kFnvPrime;
    }
    return hash;
}

} // namespace

SimulatedBoard::SimulatedBoard(Clock &clock) noexcept : clock_(clock)
{
    // Taking the clock's present reading means the first advance() counts only time since
    // construction, not the clock's whole reading.
    lastAdvance_ = clock_.microseconds();
}

uint64_t SimulatedBoard::checksum(const uint32_t *words, size_t count) noexcept
{
    uint64_t hash = kFnvOffset;
    for (size_t i = 0; i < count; ++i)
        hash = mix(hash, words[i]);
    return hash;
}

uint64_t SimulatedBoard::wordsInFlight() const noexcept
{
    uint64_t total = 0;
    // Only the untaken tail of each queued segment counts; advance() is not called here, so the
    // figure stands as of the last board call that advanced the card.
    for (const Segment &s : segments_)
        total += s.count - s.taken;
    return total;
}

void SimulatedBoard::clearLog() noexcept
{
    events_.clear();
    violations_.clear();
    // A message whose words are still on their way stays, so that they keep their place.
    if (messageOpen_ && !segments_.empty()) {
        Message current = std::move(messages_.back());
        messages_.clear();
        messages_.push_back(std::move(current));
    } else {
        // An open message with no words pending is forgotten and closed too, so words of a block
        // output started afterwards land in an Unannounced message.
        messages_.clear();
        messageOpen_ = false;
    }
}

// ---- Recording -------------------------------------------------------------------------------

void SimulatedBoard::record(Op op, std::initializer_list<int64_t> args, bool failed)
{
    Event event{op};
    // At most five arguments are kept; the rest of args stays zero from the Event initializer.
    std::copy_n(args.begin(), std::min<size_t>(args.size(), 5), event.args);
    event.failed = failed;
    // Merging keeps polling loops from flooding the log: S S S becomes one Status event with
    // repeats 3, and the merged event counts as failed if any of its calls failed.
    if (!events_.empty()) {
        Event &last = events_.back();
        bool sameRead = op == Op::LineInput && last.op == Op::LineInput &&
                        last.args[0] == event.args[0];
        if ((op == Op::Status && last.op == Op::Status) || sameRead) {
            ++last.repeats;
            last.failed = last.failed || failed;
            return;
        }
    }
    // The log holds kMaxEvents at most; the oldest event goes first.
    if (events_.size() == kMaxEvents)
        events_.pop_front();
    events_.push_back(event);
}

void SimulatedBoard::violation(const char *what)
{
    // Capped at 1000 texts so a driver breaching the rule in a loop cannot grow the list without
    // bound.
    if (violations_.size() < 1000)
        violations_.emplace_back(what);
}

std::string SimulatedBoard::trace() const
{
    std::string out;
    // 96 bytes hold the longest token, five 16-bit values for G, with room to spare; snprintf
    // truncates rather than overruns.
    char token[96];
    for (const Event &e : events_) {
        const auto *a = e.args;
        switch (e.op) {
        case Op::Status: std::snprintf(token, sizeof token, "S"); break;
        case Op::Release: std::snprintf(token, sizeof token, "R"); break;
        case Op::BlockOutput: std::snprintf(token, sizeof token, "B%lld", (long long)a[0]); break;
        case Op::LineOutput:
            std::snprintf(token, sizeof token, "L%lld=%lld", (long long)a[0], (long long)a[1]);
            break;
        case Op::LineInput: std::snprintf(token, sizeof token, "I%lld", (long long)a[0]); break;
        case Op::DriverVersion: std::snprintf(token, sizeof token, "V"); break;
        case Op::BoardType: std::snprintf(token, sizeof token, "T"); break;
        case Op::DeviceInformation:
            std::snprintf(token, sizeof token, "D%lld", (long long)a[0]);
            break;
        case Op::PortAssignment:
            std::snprintf(token, sizeof token, "P%lld,%lld,%lld", (long long)a[0],
                          (long long)a[1], (long long)a[2]);
            break;
        case Op::PortGrouping:
            std::snprintf(token, sizeof token, "G%lld,%lld,%lld,%lld,%lld", (long long)a[0],
                          (long long)a[1], (long long)a[2], (long long)a[3], (long long)a[4]);
            break;
        case Op::ParameterWrite:
            std::snprintf(token, sizeof token, "W%lld=%lld", (long long)a[0], (long long)a[1]);
            break;
        case Op::CardReset: std::snprintf(token, sizeof token, "X"); break;
        }
        // Tokens are separated by single spaces, with none before the first.
        if (!out.empty())
            out += ' ';
        out += token;
        if (e.failed)
            out += '!';
    }
    return out;
}

// ---- The card taking words -------------------------------------------------------------------

void SimulatedBoard::advance() noexcept
{
    uint64_t now = clock_.microseconds();
    // A clock that went backwards counts as no time passing rather than wrapping to a huge
    // unsigned span.
    uint64_t elapsed = now > lastAdvance_ ? now - lastAdvance_ : 0;
    lastAdvance_ = now;
    // Time that passes with nothing queued is discarded, so it never adds to the words of a later
    // block output.
    if (segments_.empty())
        return;
    // The start delay is spent first; only the time left over lets the card take words.
    uint64_t held = std::min(holdLeft_, elapsed);
    holdLeft_ -= held;
    elapsed -= held;

    // rate_ words a millisecond; an hour at most at once keeps the product inside 64 bits.
    elapsed = std::min<uint64_t>(elapsed, 3600000000ull);
    // elapsed is in microseconds and rate_ in words a millisecond, so the product is in
    // thousandths of a word; at rate 3, 500 µs gives 1500, so one word now and 500 carried, and
    // the next 500 µs gives 2000, so two words and nothing carried.
    uint64_t thousandths = elapsed * rate_ + partialWord_;
    uint64_t budget = thousandths / 1000;
    partialWord_ = thousandths % 1000;
    // A stall count caps what the card takes now and is spent as words arrive; once it reaches 0
    // the budget stays 0 and the transfer never completes.
    if (faults_.wordsBeforeStall >= 0)
        budget = std::min<uint64_t>(budget, uint64_t(faults_.wordsBeforeStall));
    try {
        while (budget > 0 && !segments_.empty()) {
            Segment &s = segments_.front();
            // Segments are taken in the order their block outputs were started, each chunk no
            // larger than the segment's untaken tail.
            uint32_t n = uint32_t(std::min<uint64_t>(budget, s.count - s.taken));
            // Each chunk is compared with its copy just before it is read, which is the moment the
            // card would see a changed word.
            checkUnchanged(s, s.taken, n);
            receive(s.words + s.taken, n);
            s.taken += n;
            budget -= n;
            if (faults_.wordsBeforeStall >= 0)
                faults_.wordsBeforeStall -= n;
            // A finished segment leaves the queue, so wordsInFlight() and the status query fall to
            // 0 once every segment has been taken.
            if (s.taken == s.count)
                segments_.pop_front();
        }
    } catch (...) {
        // Only the log can fail to grow; the transfer itself has moved on regardless.
    }
}

void SimulatedBoard::checkUnchanged(const Segment &segment, uint32_t from, uint32_t count)
{
    // An empty copy never matches count here, since blockOutput refuses a count of 0.
    if (segment.copy.size() != segment.count)
        return; // no copy could be made
    // Only the range being taken now is compared, so words changed after they were already taken
    // raise no violation.
    if (!std::equal(segment.words + from, segment.words + from + count,
                    segment.copy.begin() + from))
        violation("words of a block changed while its block output was running (read after "
                  "the application got the block back)");
}

void SimulatedBoard::openMessage(MessageKind kind)
{
    // At most kMaxMessages are kept; the oldest is dropped and the new one becomes back(), which
    // receive() writes to.
    if (messages_.size() == kMaxMessages)
        messages_.pop_front();
    Message m;
    m.kind = kind;
    m.checksum = kFnvOffset;
    messages_.push_back(std::move(m));
    messageOpen_ = true;
}

void SimulatedBoard::receive(const uint32_t *words, uint32_t count)
{
    if (count == 0)
        return;
    // Words with no message to go to still get one, so their size and checksum are recorded
    // alongside the violation.
    if (!messageOpen_) {
        violation("words arrived without a handshake");
        openMessage(MessageKind::Unannounced);
    }
    Message &m = messages_.back();
    uint64_t hash = m.checksum;
    for (uint32_t i = 0; i < count; ++i)
        hash = mix(hash, words[i]);
    m.checksum = hash;
    // Only the first kKeptWords are stored, while size and checksum cover every word.
    if (m.words.size() < kKeptWords) {
        size_t keep = std::min<size_t>(kKeptWords - m.words.size(), count);
        m.words.insert(m.words.end(), words, words + keep);
    }
    m.size += count;
}

// ---- The card's handshake --------------------------------------------------------------------

int16_t SimulatedBoard::visibleReq2() const noexcept
{
    // The faults override whatever level the card is driving; req2NeverRises wins if both are set.
    if (faults_.req2NeverRises)
        return 0;
    if (faults_.req2NeverFalls)
        return 1;
    return req2_;
}

void SimulatedBoard::setReq2(int16_t level) noexcept
{
    // The new level becomes visible only after req2Latency_ reads have still given the old one;
    // with latency 0 it is visible at once.
    req2Target_ = level;
    req2ReadsLeft_ = req2Latency_;
    if (req2Latency_ == 0)
        req2_ = level;
}

void SimulatedBoard::onStrobe(int16_t line, int16_t state)
{
    // lineOutput stores the new state before calling here, so these flags already include the
    // change.
    bool commandUp = lines_[kCommandStrobeLine] != 0;
    bool dataUp = lines_[kDataStrobeLine] != 0;

    // After a reset the card ignores strobes until both are down, then is Idle with REQ2 high,
    // ready for a new handshake.
    if (handshake_ == Handshake::Reset) {
        if (!commandUp && !dataUp) {
            handshake_ = Handshake::Idle;
            setReq2(1);
        }
        return;
    }
    if (commandUp && dataUp) {
        // Both strobes up: the card drops what it was receiving and starts afresh.
        record(Op::CardReset, {}, false);
        // An announced message that got no words is discarded; one that got words stays, but
        // closed, so later words open an Unannounced one.
        if (messageOpen_ && messages_.back().size == 0)
            messages_.pop_back();
        messageOpen_ = false;
        raisedWhileBusy_ = false;
        raisedDuringTransfer_ = false;
        handshake_ = Handshake::Reset;
        return;
    }
    if (state == 1) {
        // Judged when the strobe comes down again: a global reset raises it regardless.
        raisedDuringTransfer_ = !segments_.empty();
        raisedWhileBusy_ = visibleReq2() != 1;
        openMessage(line == kCommandStrobeLine ? MessageKind::Command : MessageKind::Data);
        handshake_ = Handshake::StrobeRaised;
        setReq2(0);
    } else {
        // A fall not following a single raise, such as the strobes coming down after a reset, is
        // ignored.
        if (handshake_ != Handshake::StrobeRaised)
            return;
        if (raisedDuringTransfer_)
            violation("strobe raised while a block output was still running");
        if (raisedWhileBusy_)
            violation("strobe raised while the card was not ready");
        // With a latency set, the driver must keep reading REQ2 until it sees the acknowledgement
        // before lowering the strobe.
        if (visibleReq2() != 0)
            violation("strobe lowered before the card acknowledged it");
        handshake_ = Handshake::Ready;
        setReq2(1);
    }
}

// ---- Board operations ------------------------------------------------------------------------

bool SimulatedBoard::addressedRight(int16_t device, int16_t group, const char *op)
{
    // Checks device and group together and logs a violation naming the operation, with the same
    // cap of 1000 as violation().
    if (device == kDevice && group == kGroup)
        return true;
    std::string what = std::string(op) + " addressed to another device or group";
    if (violations_.size() < 1000)
        violations_.push_back(what);
    return false;
}

BoardStatus SimulatedBoard::blockTransferStatus(int16_t device, int16_t group,
                                                uint32_t *remaining) noexcept
{
    try {
        advance();
        // A null remaining pointer fails the call, recorded as a failed status query.
        bool ok = addressedRight(device, group, "block-transfer status") && remaining;
        if (ok)
            *remaining = uint32_t(std::min<uint64_t>(wordsInFlight(), UINT32_MAX));
        record(Op::Status, {}, !ok);
        return ok ? 0 : kFailure;
    } catch (...) {
        return kFailure;
    }
}

BoardStatus SimulatedBoard::blockTransferRelease(int16_t device, int16_t group) noexcept
{
    try {
        advance();
        bool ok = addressedRight(device, group, "block-transfer release");
        // Releasing an idle group succeeds and changes nothing.
        if (ok && !segments_.empty()) {
            // The block output ends where it stands; the card drops the message it was taking.
            segments_.clear();
            if (messageOpen_)
                messages_.back().aborted = true;
            messageOpen_ = false;
        }
        record(Op::Release, {}, !ok);
        return ok ? 0 : kFailure;
    } catch (...) {
        return kFailure;
    }
}

BoardStatus SimulatedBoard::blockOutput(int16_t device, int16_t group, const uint32_t *words,
                                        uint32_t count) noexcept
{
    try {
        advance();
        // A null block or a count of 0 fails without any violation.
        bool ok = addressedRight(device, group, "block output") && words && count > 0;
        // Both portAssignment and portGrouping must have succeeded since the group was last
        // dissolved.
        if (ok && !(groupAssigned_ && groupModeSet_)) {
            violation("block output on a group that is not configured");
            ok = false;
        }
        // A count of 0 refuses every further block output; a positive count is spent by each
        // accepted one.
        if (ok && faults_.blockOutputsBeforeFailure == 0)
            ok = false;
        if (ok) {
            if (faults_.blockOutputsBeforeFailure > 0)
                --faults_.blockOutputsBeforeFailure;
            // A missing handshake is only logged; the block is still queued, and its words go to
            // whatever message is open.
            if (handshake_ != Handshake::Ready)
                violation("block output without a completed handshake");
            // The start delay and the fraction carried begin afresh only when the group was idle;
            // a block queued behind another starts as soon as that one ends.
            if (segments_.empty()) {
                holdLeft_ = uint64_t(startDelay_) * 1000;
                partialWord_ = 0;
            }
            Segment segment{words, count, 0, {}};
            try {
                // The copy is what checkUnchanged compares against; the card itself reads from the
                // caller's memory through words.
                segment.copy.assign(words, words + count);
            } catch (...) {
                // Without memory for the copy the words are taken unchecked.
            }
            segments_.push_back(std::move(segment));
        }
        // The word count is logged whether or not the call was accepted.
        record(Op::BlockOutput, {int64_t(count)}, !ok);
        return ok ? 0 : kFailure;
    } catch (...) {
        return kFailure;
    }
}

BoardStatus SimulatedBoard::lineOutput(int16_t device, int16_t port, int16_t line,
                                       int16_t state) noexcept
{
    try {
        advance();
        bool ok = device == kDevice && port == kControlPort && line >= 0 && line < 8 &&
                  (state == 0 || state == 1);
        if (ok && faults_.failLineOutput && faults_.failLineOutput->line == line &&
            faults_.failLineOutput->state == state)
            ok = false;
        // The call is recorded before the line changes, so a failed output leaves lines_ as it was
        // and the handshake untouched.
        record(Op::LineOutput, {line, state}, !ok);
        if (!ok)
            return kFailure;
        // Writing a strobe's present level again does not count as a strobe edge.
        bool changed = lines_[line] != state;
        lines_[line] = state;
        if (changed && (line == kCommandStrobeLine || line == kDataStrobeLine))
            onStrobe(line, state);
        return 0;
    } catch (...) {
        return kFailure;
    }
}

BoardStatus SimulatedBoard::lineInput(int16_t device, int16_t port, int16_t line,
                                      int16_t *state) noexcept
{
    try {
        // Only the REQ2 line can be read, and reading does not call advance(), so polling REQ2
        // alone never lets the card take words.
        bool ok = device == kDevice && port == kControlPort && line == kReq2Line && state;
        int16_t level = 0;
        if (ok) {
            // Each read spends one of the latency reads; with latency 2 after setReq2(0), two
            // reads give 1 and the third gives 0.
            if (req2ReadsLeft_ > 0)
                --req2ReadsLeft_;
            else
                req2_ = req2Target_;
            level = visibleReq2();
            *state = level;
        }
        // A failed read is recorded with level 0 and leaves *state unwritten.
        record(Op::LineInput, {level}, !ok);
        return ok ? 0 : kFailure;
    } catch (...) {
        return kFailure;
    }
}

BoardStatus SimulatedBoard::driverVersion(uint32_t *version) noexcept
{
    try {
        // A null pointer or the fault fails the query without writing.
        bool ok = version && !faults_.failDriverVersion;
        if (ok)
            *version = identity_.driverVersion;
        record(Op::DriverVersion, {}, !ok);
        return ok ? 0 : kFailure;
    } catch (...) {
        return kFailure;
    }
}

BoardStatus SimulatedBoard::boardType(int16_t device, int16_t *code) noexcept
{
    try {
        bool ok = device == kDevice && code && !faults_.failBoardType;
        if (ok)
            *code = identity_.boardType;
        record(Op::BoardType, {}, !ok);
        return ok ? 0 : kFailure;
    } catch (...) {
        return kFailure;
    }
}

BoardStatus SimulatedBoard::deviceInformation(int16_t device, uint32_t id,
                                              uint32_t *value) noexcept
{
    try {
        bool ok = device == kDevice && value;
        // Only the serial number and base address ids are answered; any other id, or a set fault,
        // fails the call.
        if (ok && id == kInfoSerialNumber && !faults_.failSerialNumber)
            *value = identity_.serialNumber;
        else if (ok && id == kInfoBaseAddress && !faults_.failBaseAddress)
            *value = identity_.baseAddress;
        else
            ok = false;
        record(Op::DeviceInformation, {int64_t(id)}, !ok);
        return ok ? 0 : kFailure;
    } catch (...) {
        return kFailure;
    }
}

BoardStatus SimulatedBoard::portAssignment(int16_t device, int16_t group, int16_t groupSize,
                                           int16_t port, int16_t direction) noexcept
{
    try {
        advance();
        bool ok = addressedRight(device, group, "port assignment");
        // Only these two exact argument patterns are understood: a group of 4 on port 0 for
        // output, or size 0 with direction 0 to dissolve it.
        bool assign = groupSize == 4 && port == 0 && direction == 1;
        bool dissolve = groupSize == 0 && port == 0 && direction == 0;
        if (ok && assign && !faults_.failPortAssignment) {
            groupAssigned_ = true;
        } else if (ok && dissolve && !faults_.failPortDissolve) {
            // Dissolving during a transfer is logged but still clears the group, so later block
            // outputs fail until it is configured again.
            if (!segments_.empty())
                violation("port group dissolved while a block output was still running");
            groupAssigned_ = false;
            groupModeSet_ = false;
        } else {
            ok = false;
        }
        record(Op::PortAssignment, {groupSize, port, direction}, !ok);
        return ok ? 0 : kFailure;
    } catch (...) {
        return kFailure;
    }
}

BoardStatus SimulatedBoard::portGrouping(int16_t device, int16_t group, int16_t mode, int16_t a,
                                         int16_t b, int16_t c, int16_t d) noexcept
{
    try {
        // Grouping succeeds only after the ports are assigned, and only with mode 3 and four
        // zeros.
        bool ok = addressedRight(device, group, "port grouping") && groupAssigned_ &&
                  mode == 3 && a == 0 && b == 0 && c == 0 && d == 0 &&
                  !faults_.failPortGrouping;
        if (ok)
            groupModeSet_ = true;
        record(Op::PortGrouping, {mode, a, b, c, d}, !ok);
        return ok ? 0 : kFailure;
    } catch (...) {
        return kFailure;
    }
}

BoardStatus SimulatedBoard::deviceParameterWrite(int16_t device, uint32_t parameter,
                                                 uint32_t value) noexcept
{
    try {
        // Only the one parameter and value are accepted; clockReversed_ then stays set, and
        // nothing here clears it.
        bool ok = device == kDevice && parameter == kParamClockLine &&
                  value == kParamClockReversed && !faults_.failParameterWrite;
        if (ok)
            clockReversed_ = true;
        record(Op::ParameterWrite, {int64_t(parameter), int64_t(value)}, !ok);
        return ok ? 0 : kFailure;
    } catch (...) {
        return kFailure;
    }
}

} // namespace vx::hw
