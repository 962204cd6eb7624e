// Signals a program sets up before it writes anything.
#pragma once

namespace platform {

// A write past the file-size limit (RLIMIT_FSIZE, as a quota or a careful
// user sets it) ends the program with SIGXFSZ unless it is ignored; ignored,
// the write fails with EFBIG ("File too large") and is told like any other
// failed write, with the old file left whole. Programs the program starts
// inherit the setting.
void IgnoreFileSizeSignal();

}  // namespace platform
