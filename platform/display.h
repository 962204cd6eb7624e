// Whether the program can show windows at all. Without a display (no X or
// Wayland display, or Qt's offscreen or minimal platform) the programs work
// without widgets: boxes go through the console ui and never wait for a
// click.
#pragma once

namespace platform {

bool NoDisplay();

}  // namespace platform
