// The link layers of both ICDs reading what the line brings, through a fake
// transport on a virtual clock: packets, user-stream frames, the
// announcements after a reset, replies the command sets take apart, and the
// answer words of Microchip's ICD.
//
// Input: a count byte, that many operation bytes, then the line's chunks.
// Each chunk is a delay byte (ms), a length byte and that many bytes; the
// first chunk is on the line at the start and each write the driver makes
// lets the next one arrive after its delay.
#include <deque>
#include <memory>
#include <string>

#include "icddriver/link/applicationinfo.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/debuglog.h"
#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/mcll.h"
#include "icddriver/link/zuvcommands.h"
#include "icddriver/link/zuvll.h"
#include "platform/clock.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

// Stands in for the serial line: bytes from the fuzz input are queued with an arrival time on the
// virtual clock, and the constructor releases the first chunk so it is on the line from the start.
class TFakeLine final : public icdtransport::TIcdTransport {
 public:
    explicit TFakeLine(fuzzsupport::TInput& in) : in_(in) { Release(); }

    // Counts every queued byte whose arrival time has come; the argument is ignored.
    int Available(int) override {
        int n = 0;
        for (const auto& b : incoming_)
            if (b.atMs <= platform::Clock().NowMs()) ++n;
        return n;
    }
    // Takes the oldest queued byte. The queue must not be empty, since front() on an empty deque
    // is undefined.
    uint8_t ReadByte() override {
        uint8_t b = incoming_.front().value;
        incoming_.pop_front();
        return b;
    }
    // Positions count from 1, so PeekByte(1) is the byte ReadByte would return next; at() throws
    // past the end of the queue.
    uint8_t PeekByte(int pos) override { return incoming_.at(static_cast<size_t>(pos - 1)).value; }
    // Each write the driver makes lets the next chunk of input arrive.
    void WriteByte(uint8_t) override { Release(); }
    void WriteString(std::span<const uint8_t>) override { Release(); }
    void SetBaudRate(int baud) override { baud_ = baud; }
    int BaudRate() const override { return baud_; }
    void PurgeRx() override { incoming_.clear(); }
    void PurgeTx() override {}
    void SetDtr(bool) override {}
    void SetRts(bool) override {}
    // Alternates on every call, starting with true because cts_ starts false.
    bool GetCts() override { return cts_ = !cts_; }

 private:
    struct TTimed {
        int64_t atMs;
        uint8_t value;
    };
    // Reads a delay byte, then a length byte, then that many data bytes. For example, input 5, 3,
    // a, b, c read at 100 ms queues a, b and c to arrive at 105 ms. Once the input is used up,
    // nothing more arrives.
    void Release() {
        if (in_.Empty()) return;
        int64_t at = platform::Clock().NowMs() + in_.Byte();
        for (uint8_t b : in_.Take(in_.Byte())) incoming_.push_back({at, b});
    }

    fuzzsupport::TInput& in_;
    std::deque<TTimed> incoming_;
    int baud_ = 115200;
    bool cts_ = false;
};

// op % 20 picks the operation. In cases 5 and 7 the 0x80 bit picks a variant, and in 10, 11 and 18
// op also gives a length. For example, op 145 gives case 5 with command 0x55, and op 138 gives
// case 18 reading 138 >> 5 = 4 bytes.
void Run(uint8_t op) {
    using namespace zuvll;
    ZUVPacket packet, request;
    uint8_t first = 0;
    hexfile::memdata block;
    std::string text;
    switch (op % 20) {
        case 0:
            ReceivePacket(packet, 300);
            break;
        case 1:
            ReceiveWithUserStream(packet, first, 300);
            break;
        case 2:
            ExpectResponse(0x44, 300, packet);
            break;
        case 3:
            ExpectEitherResponse(0x44, 0x45, 300, packet);
            break;
        case 4:
            BuildPacket(request, 0x15, std::vector<uint8_t>{1, 2});
            SendPacketTimeout(request, 300);
            break;
        case 5:
            BuildPacket(request, op & 0x80 ? 0x55 : 0x14);
            SendExpectResponse(request, 0x14, 300, packet);
            break;
        case 6:
            WaitForIcdAnnouncement();
            break;
        case 7:
            op & 0x80 ? ExpectVorkaBootloader() : ExpectIcdBootloader();
            break;
        case 8:
            ReadVorkaButton();
            break;
        case 9:
            zuvcommands::GetFirmwareVersion(0, text);
            break;
        case 10:
            zuvcommands::ReadTargetRom(0x100, static_cast<uint8_t>(op), block);
            break;
        case 11:
            zuvcommands::DebugReadRam(0x20, static_cast<uint8_t>(op), block);
            break;
        case 12:
            zuvcommands::HaltTarget();
            break;
        case 13:
            zuvcommands::CheckDebugger();
            zuvcommands::ReadTargetSpeed();
            break;
        case 14: {
            zuvcommands::TSignalStates states;
            zuvcommands::ReportSignalStates(states);
            break;
        }
        case 15:
            zuvcommands::GetSupportedFamilies();
            zuvcommands::GetMaxPacketSize();
            break;
        case 16: {
            uint16_t word = 0;
            mcll::SendMcCommand(0x1234);
            mcll::ReadMcWord(word, 300);
            break;
        }
        case 17:
            mcll::ExpectMcEcho(0x5A5A, 300);
            break;
        case 18:
            mcll::ReadMcBytes(op >> 5, 300);
            break;
        case 19:
            zuvcommands::SingleStep();
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both are static, so one virtual clock is installed once and serves every run of the target.
    static platform::TVirtualClock clock;
    static platform::TScopedClock scoped{clock};
    fuzzsupport::TInput in(data, size);
    std::vector<uint8_t> ops;
    // The count byte mod 8 gives 0 to 7 operations. They are read before the fake line takes the
    // input, so all remaining bytes are line chunks.
    for (uint8_t n = in.Byte() % 8; n > 0; --n) ops.push_back(in.Byte());
    // Link state is reset on every run so nothing an earlier input left can affect this one.
    comdeviceu::InitComDevice();
    zuvll::ResetLinkState();
    mcll::ResetMcLink();
    comdeviceu::SetIcdPort(std::make_unique<TFakeLine>(in));
    for (uint8_t op : ops) {
        try {
            // A driver exception ends only the current operation; the next one runs on the same
            // line and clock.
            Run(op);
        } catch (const icdexceptions::EICDException&) {
        }
    }
    // The port, debug log and application info are freed on every run, after all operations.
    comdeviceu::FreeIcdPort();
    debuglog::FreeDebugLog();
    applicationinfo::FreeApplicationInfo();
    return 0;
}
