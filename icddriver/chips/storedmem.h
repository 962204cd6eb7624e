// Memory images and the RAM alias map of the chip models. An image is an
// ordered list of blocks; the alias map says at which address the ICD really
// reads each RAM address a debugger shows (bank mirrors, unimplemented
// registers, the program counter), and TOptimizeAliases turns scattered
// single addresses into few packet-sized reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace icdchips {

// One block of an image: its address and bytes.
struct StoredMem {
    int32_t Address = 0;
    std::vector<uint8_t> Data;
};

using TMemImage = std::vector<StoredMem>;

// Count addresses from Address are read at the Count addresses from Target.
// Unimplemented and program-counter ranges use Address and Count only.
struct TAliasEntry {
    uint32_t Address = 0;
    uint32_t Target = 0;
    uint32_t Count = 0;
    bool Holds(uint32_t a) const { return a >= Address && a - Address < Count; }
};

// Count addresses from Address behave like the Count addresses from Source.
struct TDependancyEntry {
    uint32_t Source = 0;
    uint32_t Address = 0;
    uint32_t Count = 0;
};

class TAliasList {
 public:
    void AddAlias(uint32_t address, uint32_t target, uint32_t count);
    void AddDependency(uint32_t address, uint32_t source, uint32_t count);
    void AddUnimplemented(uint32_t address, uint32_t count);
    void AddProgramCounter(uint32_t address, uint32_t count);

    // Turns every mirror into aliases, unimplemented and program-counter
    // ranges, then drops the dependencies.
    void ResolveDependencies();
    // The first alias that holds address gives its target.
    bool Resolve(uint32_t address, uint32_t& target) const;
    // Scans the aliases from startIndex for one whose target range holds
    // target; returns the index after it, or -1 when none is left.
    int NextAliasOf(uint32_t target, uint32_t& address, int startIndex) const;
    bool IsUnimplemented(uint32_t address) const;
    bool IsProgramCounter(uint32_t address) const;

    const std::vector<TAliasEntry>& Aliases() const { return aliases_; }
    const std::vector<TDependancyEntry>& Dependencies() const { return dependencies_; }
    const std::vector<TAliasEntry>& Unimplemented() const { return unimplemented_; }
    const std::vector<TAliasEntry>& ProgramCounter() const { return programCounter_; }

 private:
    std::vector<TAliasEntry> aliases_;
    std::vector<TDependancyEntry> dependencies_;
    std::vector<TAliasEntry> unimplemented_;
    std::vector<TAliasEntry> programCounter_;
};

// A run of addresses read together.
struct TMemoryGroup {
    uint32_t Address = 0;
    uint32_t Count = 0;
};

class TOptimizeAliases {
 public:
    void Add(uint32_t address, uint32_t count);
    // Merges the groups into runs that bridge gaps of at most maxGap
    // addresses, then cuts runs longer than maxLength.
    void Optimize(uint32_t maxGap, uint32_t maxLength);
    int Count() const { return static_cast<int>(groups_.size()); }
    const TMemoryGroup& Items(int index) const { return groups_.at(static_cast<size_t>(index)); }
    uint32_t Lowest() const { return lowest_; }
    uint32_t Highest() const { return highest_; }

 private:
    std::vector<TMemoryGroup> groups_;
    uint32_t lowest_ = 0xFFFFFFFF;
    uint32_t highest_ = 0;
};

}  // namespace icdchips
