#!/usr/bin/env bash
# The built IDE's two wizards under a window manager on a screen lower than
# their pages (800 x 600, a notebook's 1024 x 600), from an install base and
# per-user folders of their own: each wizard opens whole on the screen, and
# as each of its pages is chosen by its tab, as a user chooses it (the tab
# strip scrolled where it is wider than the window), the window, the tab
# strip and OK, Cancel and Help stay whole on it; so with the SX52BD's
# Other page, which needs more room than the others.
# Usage: wizard_fit.sh <the build's install base>
# Run it on a display of its own (tests/support/xdisplay.sh, of any screen
# size); it starts openbox there.
built=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
support=$(cd "$here/../../support" && pwd)
xsession_name=wizard_fit
. "$support/xsession.sh"
app="ZUV C"
# How long a step may wait for its state: a stall's limit, not a measure of
# speed. The sanitized IDE answering AT-SPI beside a full test run may take
# minutes for one step.
stall=300

base=$work/base
qel_base "$base" "$built"
read -r screen_width screen_height < <(xwininfo -root | sed -n 's/.*Width: *//p; s/.*Height: *//p' | tr '\n' ' ')
echo "a $screen_width x $screen_height screen"

# Where window $1 stands on the screen and how large it is ("left top width
# height"), its frame included.
window_rect() {
  local geometry extents x y width height fl=0 fr=0 ft=0 fb=0
  geometry=$(xwininfo -id "$1" 2>/dev/null) || return 0
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")
  width=$(sed -n 's/^ *Width: *//p' <<<"$geometry")
  height=$(sed -n 's/^ *Height: *//p' <<<"$geometry")
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p')
  [ -n "$extents" ] && IFS=', ' read -r fl fr ft fb <<<"$extents"
  echo "$((x - fl)) $((y - ft)) $((width + fl + fr)) $((height + ft + fb))"
}
# Whether the rectangle "left top width height" lies whole within the
# rectangle $2 (the screen when not given).
within() {
  local left top width height aleft=0 atop=0 awidth=$screen_width aheight=$screen_height
  read -r left top width height <<<"$1"
  [ -n "${2:-}" ] && read -r aleft atop awidth aheight <<<"$2"
  [ -n "$height" ] && [ "$left" -ge "$aleft" ] && [ "$top" -ge "$atop" ] &&
    [ $((left + width)) -le $((aleft + awidth)) ] && [ $((top + height)) -le $((atop + aheight)) ]
}
rect=
window_whole() {
  rect=$(window_rect "$1")
  within "$rect"
}

# Opens the wizard of the menu item $1 for a main file in a folder of the
# user's own; $wizard is its window.
wizard=
open_wizard() {
  click_control "$app" "menu item" '^Project$'
  click_control "$app" "menu item" '^New$'
  click_control "$app" "menu item" "^$1\$"
  mkdir -p "$HOME/robot"
  atspi --timeout $stall wait "$app" dialog . >/dev/null || fail "no file dialog for the $1"
  xdotool type --delay 20 "$HOME/robot/robot.c"
  xdotool key Return
  wizard=$(visible_window '^New project$' $stall)
  [ -n "$wizard" ] || fail "the $1 did not show"
}

# The wizard ($2 names it) whole on the screen, with the tab strip and its
# buttons, as page $1 shows; waits for the window manager to have placed it.
whole_with_buttons() {
  local button at
  wait_until $stall window_whole "$wizard" ||
    fail "$2 on its $1 page stands at $rect, not whole on the $screen_width x $screen_height screen"
  for button in OK Cancel Help; do
    at=$(atspi --timeout $stall enabled "$app" "push button" "^$button\$") ||
      fail "$2 shows no $button button on its $1 page"
    within "$at" "$rect" ||
      fail "$2's $button button stands at $at, outside its window at $rect on its $1 page"
  done
}

# Chooses every page of the wizard ($1 names it) by its tab, in turn: the
# tab strip and the window stay whole on the screen.
every_page() {
  local name=$1 caption places tab strip
  shift
  for caption in "$@"; do
    places=$(/usr/bin/python3 "$here/pagetab.py" --timeout $stall "$app" '^New project$' "$caption") ||
      fail "$name: its $caption tab could not be chosen"
    tab=$(cut -d' ' -f1-4 <<<"$places")
    strip=$(cut -d' ' -f5-8 <<<"$places")
    whole_with_buttons "$caption" "$name"
    within "$strip" "$rect" || fail "$name's tab strip stands at $strip, outside its window at $rect"
    within "$tab" "$strip" || fail "$name's $caption tab stands at $tab, outside its strip at $strip"
    echo "$name, $caption page: the window at $rect, the tab at $tab"
  done
}

close_wizard() {
  xdotool windowactivate --sync "$wizard" key --clearmodifiers Escape
  wait_until $stall wizard_gone || fail "the wizard did not close"
}
wizard_gone() { ! xwininfo -id "$wizard" 2>/dev/null | grep -q IsViewable; }

"$base/ide/qel" >"$work/out.txt" 2>&1 &
pid=$!
main=$(visible_window '^QEL C Compiler IDE')
[ -n "$main" ] || { cat "$work/out.txt" >&2; fail "no main window appeared"; }
atspi --timeout $stall wait "$app" "tool bar" '^Help$' >/dev/null || fail "the toolbars did not show"

open_wizard "PIC Wizard"
whole_with_buttons General "the PIC Wizard"
every_page "the PIC Wizard" "Communications" "SPI and LCD" "Timers" "FerixTimers" "Analog" \
  "Other" "Interrupts" "Drivers" "I/O Pins" "High/Low Voltage" "Intr Oscillator Config" \
  "Header Files" "General"
close_wizard

open_wizard "SX Wizard"
whole_with_buttons General "the SX Wizard"
# The SX52BD, chosen as a user chooses it, from the list opened.
click_control "$app" "combo box" '^SX28AC$'
read -r x y width height < <(atspi --timeout $stall wait "$app" "list item" '^SX52BD$') ||
  fail "the device list did not open"
xdotool mousemove $((x + width / 2)) $((y + height / 2)) click 1
atspi --timeout $stall wait "$app" "combo box" '^SX52BD$' >/dev/null || fail "SX52BD was not chosen"
every_page "the SX Wizard" "Communications" "Timers" "Other" "Interrupts" "Drivers" "I/O Pins" \
  "General"
close_wizard

xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
program_ends "Alt+F4"
exit 0
