// Helpers the export files share beyond the export frame: a text handed
// back in the caller's short string with the caller's limit, and the
// refusal of a lock-free export that would talk to the ICD under a running
// locked call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zuvicdexports {

// The library's start-up (driver library bound first, then the modules),
// run once by the first export call, after every static of the library
// exists; its shutdown (modules, then the driver library) follows at
// unload. Each build defines its own.
void LoadLibraryOnce() noexcept;

// text cut to 255 and then to maxLen characters, into buf (none: nothing).
void StoreText(const std::string& text, uint8_t* buf, int32_t maxLen);
// True, with the busy text stored, while a locking export runs; the lock
// itself is left alone.
bool RefuseWhileBusy(uint8_t* errBuf, int32_t maxLen);

}  // namespace zuvicdexports
