// The port holder of the serial build: the ICD's reset pulse, which closes
// and reopens the COM port so the line starts clean, and the ways the port
// is let go of (a disconnect, the library's unload).
#pragma once

#include "icddriver/serial/comport.h"

namespace comholder {

// IcdPort as the COM port it is in this build, or nullptr.
comport::TComPort* ComIcdPort();

// At 19200 baud: purge both ways, close and reopen the port, then DTR off
// for 100 ms and on again with the receive side purged, so the ICD
// restarts and announces itself.
void PulseIcdReset();

// Closes IcdPort, waits until it reports closed and 100 ms more, and frees
// it. Nothing without a port.
void ReleaseIcdPort();

// The library's unload: ReleaseIcdPort, then 100 ms for the line to settle.
void ShutdownIcdPort();

}  // namespace comholder
