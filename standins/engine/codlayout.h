// What the COD files the stand-in writes and the ones gpasm writes share:
// 512-byte blocks, the directory's processor field, and the sizes of a
// name, a line entry and a memory map entry.
#pragma once

#include <cstddef>

namespace engine {

inline constexpr std::size_t kBlock = 512;
inline constexpr std::size_t kDirProcessor = 453;
inline constexpr std::size_t kNameSize = 64, kLineEntry = 6, kMapEntry = 4;

}  // namespace engine
