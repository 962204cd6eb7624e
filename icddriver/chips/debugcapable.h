// The target chips that can be debugged through the maker's ICD. On top of
// programming they write the debug executive, read and write target RAM
// through the alias map of the part's ICD style, run the target while
// serving its user stream, step, and keep breakpoints. The chip factory
// hands them the break mode and the host's receiver of the user stream.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>

#include "icddriver/chips/breakpoints.h"
#include "icddriver/chips/fpic.h"
#include "icddriver/chips/storedmem.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/zuvll.h"

namespace icdchips {

class TDebugCapable : public TFPIC {
 public:
    TDebugCapable() = default;

    // 1 when the target halted by itself, 0 when it was stopped.
    virtual uint8_t RunUntilHalt(int32_t& pc, uint8_t wait) = 0;
    // Clears Running; during a go call that has not reached its run loop
    // yet, the stop is kept for the loop (BeginGo).
    virtual void Stop();
    // -1 for no limit (program patches), 1 for the one hardware breakpoint.
    virtual int MaxBreakpoints();
    virtual void Calibrate(uint16_t& value, double& frequency);
    virtual bool AddBreakpoint(uint32_t address) = 0;
    virtual bool RemoveBreakpoint(uint32_t address) = 0;
    virtual void SetBreakMode(uint8_t mode) = 0;
    virtual void SetTargetOutput(comdeviceu::TTargetOutputCallback callback) {
        UserStream.SetOutputCallback(callback);
    }

    // Copies the record, then builds the alias map from its read table.
    void ApplyIcdRecord(const pc_chipr::TDeviceRecord& record) override;

    // Every family reads target memory and writes data EEPROM with the same
    // commands of the maker's ICD.
    void WriteEepromBlock(const memdata& block) override;
    void ReadRomBlock(uint32_t address, uint32_t count, memdata& block) override;
    void ReadEepromBlock(uint32_t address, uint32_t count, memdata& block) override;

    void DownloadDebugExecutive(const TProgressCallback& progress, bool canCancel,
                                bool verifyCanCancel, int writeStart, int writeEnd, int verifyStart,
                                int verifyEnd, bool byteAddressing);
    // buffer receives count bytes; addresses the map does not know read 0.
    void ReadRam(uint16_t address, uint16_t count, std::span<uint8_t> buffer);
    void WriteRam(const memdata& block);
    // map[i] is 1 when address start + i is real RAM (or the program
    // counter), else 0; map must hold count bytes.
    void ValidRam(uint16_t start, uint16_t count, std::span<uint8_t> map);
    void DebugReadEepromBytes(uint16_t address, uint16_t count, memdata& block);
    void DebugWriteEepromBytes(const memdata& block);
    void ResetTarget();
    uint32_t Step();
    void ReadHaltValue(memdata& block);
    void SendTargetInput(uint8_t value) { UserStream.PushInput(value); }
    // The top entry of the byte stack: the target pushes an entry's bytes,
    // then their number. buffer may be empty (a size query).
    void ReadByteStackTop(uint16_t& count, std::span<uint8_t> buffer);
    double DebugClockMhz();
    void PrepareCalibrationConfig();
    void EraseForCalibration();
    // False when nothing arrived or a user-stream frame was handled; true
    // when packet holds something for the caller.
    bool ServeUserStream(zuvll::ZUVPacket& packet);
    // Serves the user-stream frames that arrive before a step's status.
    void ServeUserStreamAhead();

    // The span of a host's go call, from before its check of the ICD to its
    // return. A host stops from another thread or from its messages while
    // the call still talks to the ICD, before the run loop has set Running:
    // such a stop is kept and the loop honours it when it starts. A stop
    // from before the call, or one the loop has already seen, does not stop
    // the next run.
    void BeginGo();
    void EndGo();

    // Set and cleared across threads: the host's stop against the run loop.
    std::atomic<bool> Running = false;
    uint32_t LastPc = 0;
    TAliasList Aliases;
    TByteStack ByteStack;
    TUserStream UserStream;
    bool StepPending = false;
    uint8_t BreakMode = 0;

 protected:
    // The run loop the families share; addressMask cuts the continue address
    // to the core's program counter.
    uint8_t RunLoop(int32_t& pc, uint8_t wait, uint32_t addressMask);
    // Running for a run that starts: false when a stop was kept for it.
    void StartRunning();
    uint32_t ExecutiveAddress() const {
        return IcdRecordLoaded ? IcdRecord.DebugStart() & 0xFFFFFF : 0;
    }

 private:
    // True when the wait ended with input to send.
    void AnswerInputRequest();

    std::mutex goGuard_;  // goPending_, stopPending_ and the Running they decide
    bool goPending_ = false;
    bool stopPending_ = false;
};

}  // namespace icdchips
