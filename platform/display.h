// Whether a program can show windows, and whether anybody can answer them.
//
// HasDisplay: windows can be made at all: an X or Wayland display, or a Qt
// platform named in QT_QPA_PLATFORM (offscreen included). Without one a
// program runs its command-line modes only and says its windows need a
// display.
//
// NoDisplay: nobody will see or click a window: no X or Wayland display, or
// Qt's offscreen or minimal platform. Programs then work without widgets:
// boxes go through the console ui and never wait for a click.
#pragma once

namespace platform {

bool HasDisplay();
bool NoDisplay();

}  // namespace platform
