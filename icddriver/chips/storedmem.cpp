#include "icddriver/chips/storedmem.h"

#include <algorithm>

namespace icdchips {

void TAliasList::AddAlias(uint32_t address, uint32_t target, uint32_t count) {
    aliases_.push_back({address, target, count});
}

void TAliasList::AddDependency(uint32_t address, uint32_t source, uint32_t count) {
    dependencies_.push_back({source, address, count});
}

void TAliasList::AddUnimplemented(uint32_t address, uint32_t count) {
    unimplemented_.push_back({address, 0, count});
}

void TAliasList::AddProgramCounter(uint32_t address, uint32_t count) {
    programCounter_.push_back({address, 0, count});
}

namespace {

const TAliasEntry* FirstHolding(const std::vector<TAliasEntry>& list, uint32_t address) {
    for (const auto& e : list)
        if (e.Holds(address)) return &e;
    return nullptr;
}

// Maps the dependency's addresses through list: where the entry holding the
// source has room for the rest of the range, one entry covers it; otherwise
// one address is mapped and the next is tried. The room is what the entry
// has left from the source address on, so a mirror never reaches past the
// range it mirrors.
void MapDependency(const TDependancyEntry& dep, std::vector<TAliasEntry>& list, bool withTarget) {
    for (uint32_t i = 0; i < dep.Count; ++i) {
        const uint32_t source = dep.Source + i;
        const TAliasEntry* e = FirstHolding(list, source);
        if (!e) continue;
        const uint32_t target = withTarget ? source + e->Target - e->Address : 0;
        const uint32_t room = e->Count - (source - e->Address);
        const uint32_t rest = dep.Count - i;
        if (room >= rest) {
            list.push_back({dep.Address + i, target, rest});
            return;
        }
        list.push_back({dep.Address + i, target, 1});
    }
}

}  // namespace

void TAliasList::ResolveDependencies() {
    for (const auto& dep : dependencies_) MapDependency(dep, aliases_, true);
    for (const auto& dep : dependencies_) MapDependency(dep, unimplemented_, false);
    for (const auto& dep : dependencies_) MapDependency(dep, programCounter_, false);
    dependencies_.clear();
}

bool TAliasList::Resolve(uint32_t address, uint32_t& target) const {
    const TAliasEntry* e = FirstHolding(aliases_, address);
    if (!e) return false;
    target = address + e->Target - e->Address;
    return true;
}

int TAliasList::NextAliasOf(uint32_t target, uint32_t& address, int startIndex) const {
    if (startIndex < 0) return -1;
    for (size_t i = static_cast<size_t>(startIndex); i < aliases_.size(); ++i) {
        const auto& e = aliases_[i];
        if (target >= e.Target && target - e.Target < e.Count) {
            address = target + e.Address - e.Target;
            return static_cast<int>(i + 1);
        }
    }
    return -1;
}

bool TAliasList::IsUnimplemented(uint32_t address) const {
    return FirstHolding(unimplemented_, address) != nullptr;
}

bool TAliasList::IsProgramCounter(uint32_t address) const {
    return FirstHolding(programCounter_, address) != nullptr;
}

void TOptimizeAliases::Add(uint32_t address, uint32_t count) {
    groups_.push_back({address, count});
}

void TOptimizeAliases::Optimize(uint32_t maxGap, uint32_t maxLength) {
    // Covered addresses as sorted, merged intervals [start, end): the same
    // runs a per-address scan gives, without a table over the whole range.
    std::vector<std::pair<uint64_t, uint64_t>> covered;
    for (const auto& g : groups_) {
        if (g.Count == 0) continue;
        covered.push_back({g.Address, uint64_t(g.Address) + g.Count});
        lowest_ = std::min(lowest_, g.Address);
        highest_ = std::max<uint32_t>(highest_, g.Address + g.Count - 1);
    }
    std::sort(covered.begin(), covered.end());
    std::vector<std::pair<uint64_t, uint64_t>> runs;
    for (const auto& c : covered) {
        // A gap of at most maxGap uncovered addresses keeps the run open.
        if (!runs.empty() && c.first <= runs.back().second + maxGap)
            runs.back().second = std::max(runs.back().second, c.second);
        else
            runs.push_back(c);
    }
    const uint64_t piece = std::max<uint32_t>(maxLength, 1);
    groups_.clear();
    for (const auto& r : runs)
        for (uint64_t at = r.first; at < r.second; at += piece)
            groups_.push_back(
                {static_cast<uint32_t>(at), static_cast<uint32_t>(std::min(piece, r.second - at))});
}

}  // namespace icdchips
