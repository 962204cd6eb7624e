/*
 * Holds the debugger behaviour shared by chip models. It builds the RAM alias table from the ICD
 * record and downloads the debug executive and its vector into program memory with progress and
 * verification. It moves RAM and EEPROM through the debugger's commands in small pieces, and
 * steps, runs and halts the target. During steps and runs it serves the user stream, the frames
 * the executive sends for the byte stack, output and input requests. Stop, BeginGo, EndGo and
 * StartRunning share Running and the pending flags under goGuard_, so a stop arriving after
 * BeginGo but before StartRunning is kept and ends the run after its first pass.
 */
#include "icddriver/chips/debugcapable.h"

#include <algorithm>

#include "icddriver/chips/chiptexts.h"
#include "icddriver/link/applicationinfo.h"
#include "icddriver/link/cmdutil.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/zuvcommands.h"
#include "platform/clock.h"

namespace icdchips {

using icdexceptions::EICDException;
using icdexceptions::EICDMemoryVerifyFailed;
using icdexceptions::EICDMemoryWriteFailed;

namespace {

constexpr const char* kCannotCalibrate =
    "Cannot calibrate target, the device does not support this functionality.";
// The largest piece the debugger's RAM and EEPROM commands move at once.
constexpr uint32_t kDebugPiece = 16;
// The program counter that CheckDebugger and status packets report while the target is still
// running.
constexpr uint32_t kRunning = 0xFFFFFF;
constexpr int kPollMs = 100;
// How long a single step's status may take.
constexpr int kStepStatusMs = 1000;

// Maps done of total onto start..end in 64-bit arithmetic: start 10, end 50 and 30 of 120 done
// give 10 + 30 * 40 / 120 = 20. A zero total gives start.
int Percent(int start, int end, uint32_t done, uint32_t total) {
    if (total == 0) return start;
    return start + static_cast<int>(int64_t(done) * (end - start) / int64_t(total));
}

// The program counter of a target status packet: Length, 0xD0, the status
// byte, then the counter in 3 bytes, low first.
bool StatusPc(const zuvll::ZUVPacket& packet, uint32_t& pc) {
    if (packet.Data.size() < 6 || packet.Data[1] != zuvcommands::rspTargetStatus) return false;
    // Counter bytes 0x34, 0x12, 0x00 give 0x1234.
    pc = packet.Data[3] | packet.Data[4] << 8 | packet.Data[5] << 16;
    return true;
}

}  // namespace

int TDebugCapable::MaxBreakpoints() {
    // Break mode 1 answers -1, mode 0 allows one breakpoint, and any other mode allows none.
    if (BreakMode == 1) return -1;
    return BreakMode == 0 ? 1 : 0;
}

void TDebugCapable::Calibrate(uint16_t& /*value*/, double& /*frequency*/) {
    // Chip models that do not override this inherit a call that always raises.
    throw EICDException(kCannotCalibrate);
}

void TDebugCapable::WriteEepromBlock(const memdata& block) {
    zuvcommands::WriteTargetEeprom(block);
}

void TDebugCapable::ReadRomBlock(uint32_t address, uint32_t count, memdata& block) {
    // count is narrowed to a byte for the command, as in ReadEepromBlock.
    zuvcommands::ReadTargetRom(address, static_cast<uint8_t>(count), block);
}

void TDebugCapable::ReadEepromBlock(uint32_t address, uint32_t count, memdata& block) {
    zuvcommands::ReadTargetEeprom(address, static_cast<uint8_t>(count), block);
}

void TDebugCapable::ApplyIcdRecord(const pc_chipr::TDeviceRecord& record) {
    TFPIC::ApplyIcdRecord(record);
    // The alias table is rebuilt from scratch each time a record is applied; entries with start
    // 0xFFFF or no read method are skipped.
    Aliases = TAliasList();
    const int n = pc_chipr::TIcdRecord::kReadAlgorithmEntries;
    for (int k = 0; k < n; ++k) {
        const auto e = IcdRecord.ReadAlgorithm(k);
        if (e.start == 0xFFFF || e.how == pc_chipr::rhNone) continue;
        switch (e.how) {
            case pc_chipr::rhReadIcd:
                Aliases.AddAlias(e.start, e.start, e.len);
                break;
            case pc_chipr::rhUseAdrMinus80:
                // An entry at 0x90 depends on 0x10; dependencies are only resolved once every
                // entry has been added.
                Aliases.AddDependency(e.start, e.start - 0x80u, e.len);
                break;
            case pc_chipr::rhUseAdrMinus100:
                Aliases.AddDependency(e.start, e.start - 0x100u, e.len);
                break;
            case pc_chipr::rhBlackout:
                Aliases.AddUnimplemented(e.start, e.len);
                break;
            case pc_chipr::rhUsePcl:
                Aliases.AddProgramCounter(e.start, e.len);
                break;
            case pc_chipr::rhUseAlias:
                // The next entry names the address read; it is used up here.
                if (k + 1 < n)
                    Aliases.AddAlias(e.start, IcdRecord.ReadAlgorithm(k + 1).start, e.len);
                // Skips the consumed entry; on the last entry this only ends the loop, with no
                // alias added.
                ++k;
                break;
            default:
                break;
        }
    }
    Aliases.ResolveDependencies();
}

// Debug executive ------------------------------------------------------------

void TDebugCapable::DownloadDebugExecutive(const TProgressCallback& progress, bool canCancel,
                                           bool verifyCanCancel, int writeStart, int writeEnd,
                                           int verifyStart, int verifyEnd, bool byteAddressing) {
    const uint32_t exec = ExecutiveAddress();
    const std::vector<uint8_t> image = IcdRecord.ImageBytes();
    // DebugSize counts words on parts without byte addressing, hence the doubling to bytes; the
    // length is clipped to the bytes the record holds.
    size_t length = IcdRecordLoaded ? IcdRecord.DebugSize() : 0;
    if (!byteAddressing) length *= 2;
    length = std::min(length, image.size());

    StoredMem executive;
    // The executive goes to its hex-file address: the device address itself with byte addressing,
    // twice it otherwise.
    executive.Address = static_cast<int32_t>(byteAddressing ? exec : exec * 2);
    executive.Data.assign(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(length));
    ImageInDeviceForm = false;
    ExecutiveImage.push_back(std::move(executive));

    StoredMem vector;
    if (byteAddressing) {
        // The executive address is split over two words: the low byte of w1 carries bits 1..8 of
        // exec and the low 12 bits of w2 carry bits 9..20. For exec 0x7DC0, w1 is 0xEFE0 and w2 is
        // 0xF03E, each stored low byte first.
        vector.Address = 0x200028;
        const uint16_t w1 = static_cast<uint16_t>(0xEF00 | ((exec >> 1) & 0xFF));
        const uint16_t w2 = static_cast<uint16_t>(0xF000 | ((exec >> 9) & 0xFFF));
        vector.Data = {uint8_t(w1), uint8_t(w1 >> 8), uint8_t(w2), uint8_t(w2 >> 8)};
    } else {
        vector.Address = 0x4008;
        // Only the low 12 bits of exec fit: exec 0x1F00 gives 0x2F00, stored as 0x00, 0x2F.
        const uint16_t w = static_cast<uint16_t>(0x2800 | (exec & 0xFFF));
        vector.Data = {uint8_t(w), uint8_t(w >> 8)};
    }
    ExecutiveImage.push_back(std::move(vector));

    FileName = "Debugger";
    // Packets at the running byte address, then device addresses.
    const uint32_t n = PacketSize();
    TMemImage blocks;
    for (const auto& src : ExecutiveImage) {
        for (size_t at = 0; at < src.Data.size(); at += n) {
            StoredMem b;
            b.Address = static_cast<int32_t>(
                HexToDeviceAddress(static_cast<uint32_t>(src.Address) + static_cast<uint32_t>(at)));
            const size_t take = std::min<size_t>(n, src.Data.size() - at);
            b.Data.assign(src.Data.begin() + static_cast<std::ptrdiff_t>(at),
                          src.Data.begin() + static_cast<std::ptrdiff_t>(at + take));
            blocks.push_back(std::move(b));
        }
    }
    // The config address is converted only once; a chip whose ReadConfiguration already stores a
    // device address sets the flag, so it is left alone.
    if (!ConfigAddressConverted) {
        ConfigBlock.Address = HexToDeviceAddress(ConfigBlock.Address);
        ConfigAddressConverted = true;
    }

    uint32_t total = 0;
    for (const auto& b : blocks) total += static_cast<uint32_t>(b.Data.size());
    uint32_t done = 0;
    for (const auto& b : blocks) {
        // A false answer from progress while writing cancels: programming mode is left and the
        // download raises with the canceled text.
        if (progress && !progress(Percent(writeStart, writeEnd, done, total), canCancel,
                                  "Downloading Debugger")) {
            ExitProgrammingMode();
            throw EICDMemoryWriteFailed(kCanceled);
        }
        WriteRomBlock(ToMemData(b));
        done += static_cast<uint32_t>(b.Data.size());
    }

    const std::string text = "Verify Data: " + FileName;
    // Verify cancels quietly, and only when verifyCanCancel is set; otherwise a false answer is
    // ignored and verifying goes on.
    if (progress && !progress(verifyStart, verifyCanCancel, text) && verifyCanCancel) return;
    done = 0;
    for (const auto& b : blocks) {
        const memdata block = ToMemData(b);
        memdata actual;
        // A reply of the wrong length raises; a mismatch of the right length goes to the chip
        // model's CompareBlock with kind 1.
        if (!VerifyRomBlock(block, actual)) {
            if (actual.Data.size() != block.Data.size()) throw EICDMemoryVerifyFailed(kWrongAmount);
            CompareBlock(block, actual, 1);
        }
        done += static_cast<uint32_t>(b.Data.size());
        if (progress &&
            !progress(Percent(verifyStart, verifyEnd, done, total), verifyCanCancel, text) &&
            verifyCanCancel)
            return;
    }
}

// RAM and EEPROM ---------------------------------------------------------------

void TDebugCapable::ReadRam(uint16_t address, uint16_t count, std::span<uint8_t> buffer) {
    // The buffer is zeroed first, so addresses that no alias resolves read as 0.
    if (buffer.size() < count) throw EICDException("Internal Error");
    std::fill_n(buffer.begin(), count, uint8_t(0));
    const uint32_t first = address;
    const uint32_t end = first + count;

    TOptimizeAliases groups;
    bool any = false;
    // Each address that resolves adds its target to groups, which Optimize then merges into reads
    // no longer than limit.
    for (uint32_t a = first; a < end; ++a) {
        uint32_t target = 0;
        if (Aliases.Resolve(a, target)) {
            groups.Add(target, 1);
            any = true;
        }
    }
    if (any) {
        const int p = zuvcommands::GetMaxPacketSize();
        // The limit is the packet size rounded down to a multiple of 4, less 4: 64 gives 60 and 30
        // gives 24. A size of 0, or one that leaves nothing such as 6, falls back to 64.
        int limit = p == 0 ? 64 : p - p % 4 - 4;
        // A packet size too small to carry a read leaves the usual size.
        if (limit <= 0) limit = 64;
        groups.Optimize(5, static_cast<uint32_t>(limit));
        for (int g = 0; g < groups.Count(); ++g) {
            const TMemoryGroup& group = groups.Items(g);
            memdata block;
            zuvcommands::DebugReadRam(group.Address, static_cast<uint8_t>(group.Count), block);
            for (size_t j = 0; j < block.Data.size() && j < group.Count; ++j) {
                const uint32_t target = group.Address + static_cast<uint32_t>(j);
                uint32_t alias = 0;
                // Each byte read goes to every alias of its target that lies in the requested
                // range and resolves back to that target, so one read fills several aliased
                // addresses.
                for (int idx = Aliases.NextAliasOf(target, alias, 0); idx >= 0;
                     idx = Aliases.NextAliasOf(target, alias, idx)) {
                    uint32_t resolved = 0;
                    if (alias >= first && alias < end && Aliases.Resolve(alias, resolved) &&
                        resolved == target)
                        buffer[alias - first] = block.Data[j];
                }
            }
        }
    }
    // Runs after the reads so it overrides them: unimplemented addresses read 0 and
    // program-counter addresses read the low byte of LastPc.
    for (uint32_t a = first; a < end; ++a) {
        if (Aliases.IsUnimplemented(a))
            buffer[a - first] = 0;
        else if (Aliases.IsProgramCounter(a))
            buffer[a - first] = static_cast<uint8_t>(LastPc);
    }
}

void TDebugCapable::ValidRam(uint16_t start, uint16_t count, std::span<uint8_t> map) {
    // The map runs from start, as the hosts size it; indexing it by the
    // absolute address would write past a count-sized map.
    if (map.size() < count) throw EICDException("Internal Error");
    for (uint32_t i = 0; i < count; ++i) {
        // The unimplemented check comes first; otherwise an address is valid when it is a
        // program-counter address or resolves.
        const uint32_t a = start + i;
        uint32_t target = 0;
        uint8_t valid = 0;
        if (Aliases.IsUnimplemented(a))
            valid = 0;
        else if (Aliases.IsProgramCounter(a) || Aliases.Resolve(a, target))
            valid = 1;
        map[i] = valid;
    }
}

namespace {

template <class Send>
void InPieces(const memdata& block, Send send) {
    // 40 bytes at 0x20 are sent as 16 at 0x20, 16 at 0x30 and 8 at 0x40.
    for (size_t at = 0; at < block.Data.size(); at += kDebugPiece) {
        memdata piece;
        piece.Address = block.Address + static_cast<uint32_t>(at);
        const size_t take = std::min<size_t>(kDebugPiece, block.Data.size() - at);
        piece.Data.assign(block.Data.begin() + static_cast<std::ptrdiff_t>(at),
                          block.Data.begin() + static_cast<std::ptrdiff_t>(at + take));
        send(piece);
    }
}

}  // namespace

void TDebugCapable::WriteRam(const memdata& block) {
    InPieces(block, [](const memdata& piece) { zuvcommands::DebugWriteRam(piece); });
}

void TDebugCapable::DebugWriteEepromBytes(const memdata& block) {
    InPieces(block, [](const memdata& piece) { zuvcommands::DebugWriteEeprom(piece); });
}

void TDebugCapable::DebugReadEepromBytes(uint16_t address, uint16_t count, memdata& block) {
    block = {};
    block.Address = address;
    // Pieces are appended in order; a short reply is not checked, so block can end up shorter than
    // count.
    for (uint32_t at = 0; at < count; at += kDebugPiece) {
        memdata piece;
        const uint32_t take = std::min<uint32_t>(kDebugPiece, count - at);
        zuvcommands::DebugReadEeprom(address + at, static_cast<uint8_t>(take), piece);
        block.Data.insert(block.Data.end(), piece.Data.begin(), piece.Data.end());
    }
}

// Execution --------------------------------------------------------------------

void TDebugCapable::ResetTarget() {
    zuvcommands::ResetIntoDebugger();
    // ReadRam reports the low byte of LastPc at program-counter addresses until a step or halt
    // updates it.
    LastPc = 1;
}

uint32_t TDebugCapable::Step() {
    // A stepped call of the executive's user-stream entry (a push or pop of
    // the byte stack, output, a request for input) sends its frames ahead of
    // the halt status: they are served as a run serves them.
    LastPc = zuvcommands::SingleStep([this] { ServeUserStreamAhead(); });
    return LastPc;
}

void TDebugCapable::ServeUserStreamAhead() {
    icdtransport::TIcdTransport* port = comdeviceu::IcdPort();
    if (port == nullptr) return;
    auto& clock = platform::Clock();
    const int64_t start = clock.NowMs();
    // Until the first byte of the status (or nothing, which the status read
    // then reports) arrives.
    while (clock.NowMs() - start < kStepStatusMs) {
        // When no byte has arrived yet, it idles for a millisecond and polls again; the
        // kStepStatusMs limit counts from the start, served frames included.
        if (port->Available(1) == 0) {
            applicationinfo::ApplicationInfo().Idle();
            clock.SleepMs(1);
            continue;
        }
        // Anything but the user-stream marker is the status, left on the port for SingleStep to
        // read.
        if (port->PeekByte(1) != zuvll::kUserStream) return;
        zuvll::ZUVPacket packet;
        ServeUserStream(packet);
    }
}

void TDebugCapable::ReadHaltValue(memdata& block) {
    // Reads one RAM byte at the record's WAddress.
    zuvcommands::DebugReadRam(IcdRecord.WAddress(), 1, block);
}

void TDebugCapable::ReadByteStackTop(uint16_t& count, std::span<uint8_t> buffer) {
    count = 0;
    const int32_t n = ByteStack.Count();
    if (n == 0) return;
    // The top item gives the length of the run beneath it, capped at the items below: stack a, b,
    // c, 3 yields a, b, c, and stack x, 5 yields only x. Items are copied oldest first as far as
    // buffer holds, while count keeps the full length; an empty buffer only gets count.
    const int32_t length = std::min<int32_t>(ByteStack.Item(n - 1), n - 1);
    count = static_cast<uint16_t>(length);
    if (buffer.empty()) return;
    const int32_t from = n - 1 - length;
    for (int32_t i = 0; i < length && static_cast<size_t>(i) < buffer.size(); ++i)
        buffer[static_cast<size_t>(i)] = ByteStack.Item(from + i);
}

double TDebugCapable::DebugClockMhz() {
    const uint16_t count = zuvcommands::ReadTargetSpeed();
    // With either bootloader the count converts directly. Otherwise the ICD's revision byte at
    // EEPROM 0 is needed too, and an empty reply raises.
    if (zuvll::IcdBootloaderPresent || zuvll::VorkaBootloaderPresent)
        return cmdutil::TargetClockMhz(count);
    memdata rev;
    zuvcommands::ReadIcdEeprom(0, 1, rev);
    if (rev.Data.empty()) throw EICDException("Internal Error");
    return cmdutil::ClockMhzFromCount(rev.Data[0], count);
}

void TDebugCapable::PrepareCalibrationConfig() {
    ConfigBlock = {};
    // A file address: the next download converts it, whatever went before.
    ConfigBlock.Address = 0x400E;
    ConfigAddressConverted = false;
    ConfigBlock.Data = {0x84, 0x31};
}

void TDebugCapable::EraseForCalibration() {
    // The order matters: programming begins, the part is erased with erase requested, and only
    // then is the calibration config staged for the next download.
    BeginProgram();
    EraseBeforeProgram(true);
    PrepareCalibrationConfig();
}

void TDebugCapable::Stop() {
    // Running is cleared at once; a go that has begun but is not yet running keeps the stop for
    // StartRunning.
    std::lock_guard lock(goGuard_);
    Running = false;
    if (goPending_) stopPending_ = true;
}

void TDebugCapable::BeginGo() {
    std::lock_guard lock(goGuard_);
    goPending_ = true;
    stopPending_ = false;
}

void TDebugCapable::EndGo() {
    std::lock_guard lock(goGuard_);
    goPending_ = false;
    stopPending_ = false;
}

void TDebugCapable::StartRunning() {
    std::lock_guard lock(goGuard_);
    // A stop since BeginGo makes the run start with Running false, and both pending flags are
    // reset either way. For example, BeginGo, then Stop, then StartRunning leaves Running false.
    Running = !stopPending_;
    goPending_ = false;
    stopPending_ = false;
}

void TDebugCapable::AnswerInputRequest() {
    // Waits while running with no input queued; an error from idling only lengthens the next delay
    // to 200 ms.
    while (Running && UserStream.Count() == 0) {
        try {
            applicationinfo::ApplicationInfo().Idle();
            comdeviceu::Delay(1);
        } catch (const EICDException&) {
            comdeviceu::Delay(200);
        }
    }
    // A stop ends the wait without input: the target still gets a byte (0)
    // so that it is not left waiting, and the run loop sees Running clear.
    const uint8_t value = UserStream.Count() > 0 ? UserStream.Pop() : 0;
    zuvll::SendUserStreamByte(value);
}

bool TDebugCapable::ServeUserStream(zuvll::ZUVPacket& packet) {
    uint8_t first = 0;
    packet = {};
    // Returns true for a packet that is not user stream, such as a status, or for an input request
    // met while stopped. Returns false when a frame was consumed or nothing arrived within
    // kPollMs.
    if (!zuvll::ReceiveWithUserStream(packet, first, kPollMs)) return false;
    if (first != zuvll::kUserStream) return true;
    if (packet.Data.empty()) return false;
    // A first data byte of 2 pushes the frame's last byte onto ByteStack, 3 pops it, 1 asks for
    // input, and any other value is queued on UserStream.
    switch (packet.Data[0]) {
        case 2:
            ByteStack.Push(packet.Data.back());
            break;
        case 3:
            ByteStack.Pop();
            break;
        case 1:
            if (!Running) return true;
            AnswerInputRequest();
            return false;
        default:
            UserStream.Push(packet.Data[0]);
            break;
    }
    return false;
}

uint8_t TDebugCapable::RunLoop(int32_t& pc, uint8_t wait, uint32_t addressMask) {
    try {
        const uint32_t exec = ExecutiveAddress();
        // Outside break mode 1, a listed breakpoint is armed by continuing at the first one's
        // address under addressMask; otherwise the target continues at the executive.
        const bool breakpoint = Breakpoints.Count() > 0 && BreakMode != 1;
        const uint32_t address = breakpoint ? Breakpoints.Items(0).Address & addressMask : exec;
        // A kept stop lets the loop go through its first pass and then halt
        // the target as any stop does.
        StartRunning();
        // In break mode 1 a run after a halt first takes one step; StepPending is set whenever a
        // run halts in that mode.
        if (StepPending && BreakMode == 1) Step();
        zuvcommands::ContinueTarget(address, wait);
        zuvll::ZUVPacket packet;
        // When not waiting and continuing at the executive, one status response is awaited first.
        if (wait == 0 && address == exec)
            zuvll::ExpectResponse(zuvcommands::rspTargetStatus, 1000, packet);

        // Serves frames until a status packet arrives. kRunning means the target runs, and polling
        // begins below. Any other counter is a halt, returned as 1. A stop also ends this loop,
        // and the next loop then halts the target.
        do {
            applicationinfo::ApplicationInfo().Idle();
            uint32_t at = 0;
            if (ServeUserStream(packet) && StatusPc(packet, at)) {
                if (at == kRunning) break;
                pc = static_cast<int32_t>(at);
                LastPc = at;
                StepPending = BreakMode == 1;
                return 1;
            }
        } while (Running);

        for (;;) {
            // On a stop the receive buffer is purged and a single byte written, then the target is
            // halted and 0 returned with its counter.
            if (!Running) {
                auto* port = comdeviceu::IcdPort();
                if (port) {
                    port->PurgeRx();
                    port->WriteByte(0x02);
                }
                comdeviceu::Delay(kPollMs);
                if (wait) zuvll::ExpectResponse(zuvcommands::rspTargetStatus, 1000, packet);
                LastPc = zuvcommands::HaltTarget();
                pc = static_cast<int32_t>(LastPc);
                return 0;
            }
            ServeUserStream(packet);
            // A counter other than kRunning means the target halted by itself: Running is cleared
            // and 1 returned.
            const uint32_t at = zuvcommands::CheckDebugger();
            if (at != kRunning) {
                pc = static_cast<int32_t>(at);
                LastPc = at;
                Running = false;
                return 1;
            }
            comdeviceu::Delay(kPollMs);
        }
    } catch (const EICDException&) {
        // Only ICD errors clear Running before being passed on; other exceptions leave it as it
        // was.
        Running = false;
        throw;
    }
}

}  // namespace icdchips
