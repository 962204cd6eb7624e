#!/usr/bin/env bash
# The built IDE under a window manager, from an install base and per-user
# folders of its own, its settings in the user's own qel.ini (as on an
# install he may not write), closed as a user closes it: every window comes
# back whole on the screen it opens on, whatever its size.
# - The Output window floating alone or in a tabbed host, saved past the
#   screen's bottom right corner or larger than the screen: whole on it.
# - Saved minimised, the main window starts in its normal state; quit while
#   minimised (closed as a task bar closes it), it is saved in the state it
#   comes back to, normal or maximised.
# - A toolbar dragged onto the left side stays there after a restart, and in
#   a window made shorter than it, it shows all its buttons: the window keeps
#   its height.
# - The SX Wizard showing the SX52BD's Other page, which needs the most room
#   of its pages, stands whole on the screen.
# Usage: window_fit.sh <the build's install base>
# Run it on a display of its own (tests/support/xdisplay.sh, of any screen
# size); it starts openbox there.
built=$(cd "$1" && pwd)
support=$(cd "$(dirname "$0")" && pwd)
xsession_name=window_fit
. "$support/xsession.sh"
app="ZUV C"

base=$work/base
qel_base "$base" "$built"
# The user's own settings, in force while they say so.
ini=$HOME/qel.ini
read -r screen_width screen_height < <(xwininfo -root | sed -n 's/.*Width: *//p; s/.*Height: *//p' | tr '\n' ' ')
echo "a $screen_width x $screen_height screen"

# Where window $1 stands on the screen and how large it is ("left top width
# height", its frame when the window manager framed it).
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
# Whether the rectangle "left top width height" lies whole on the screen.
on_screen() {
  local left top width height
  read -r left top width height <<<"$1"
  [ -n "$height" ] && [ "$left" -ge 0 ] && [ "$top" -ge 0 ] &&
    [ $((left + width)) -le "$screen_width" ] && [ $((top + height)) -le "$screen_height" ]
}
# Waits up to 60 s for window $1 to stand whole on the screen; fails with
# what $2 names and where it stands.
rect=
window_on_screen() {
  rect=$(window_rect "$1")
  on_screen "$rect"
}
whole_on_screen() {
  wait_until 60 window_on_screen "$1" ||
    fail "$2 stands at $rect, not whole on the $screen_width x $screen_height screen"
}

# Starts the IDE and waits for its main window ($w) to show; runs the
# command given (if any); closes the window with Alt+F4 and waits for the
# end.
start_and_close() {
  "$base/ide/qel" >"$work/out.txt" 2>&1 &
  pid=$!
  w=$(visible_window '^QEL C Compiler IDE')
  [ -n "$w" ] || { cat "$work/out.txt" >&2; fail "no main window appeared"; }
  atspi --timeout 60 wait "$app" "tool bar" '^Help$' >/dev/null || fail "the toolbars did not show"
  "$@"
  xdotool windowactivate --sync "$w" key --clearmodifiers alt+F4
  program_ends "Alt+F4"
}

# Asks the window manager to close window $1 as a task bar does
# (_NET_CLOSE_WINDOW), which reaches a minimised window too.
close_as_task_bar() {
  /usr/bin/python3 - "$1" <<'EOF'
import ctypes
import sys

x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.POINTER(Event)]
display = x.XOpenDisplay(None)
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.send_event = 1
event.xclient.display = display
event.xclient.window = int(sys.argv[1], 0)
event.xclient.message_type = x.XInternAtom(display, b"_NET_CLOSE_WINDOW", 0)
event.xclient.format = 32
event.xclient.data[1] = 2  # from a pager or task bar
# SubstructureNotify and SubstructureRedirect: to the window manager.
x.XSendEvent(display, x.XDefaultRootWindow(display), 0, (1 << 19) | (1 << 20),
             ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
EOF
}

net_state() { xprop -id "$1" _NET_WM_STATE 2>/dev/null; }
maximised() { net_state "$w" | grep -q MAXIMIZED_HORZ; }
minimised() { net_state "$w" | grep -q _NET_WM_STATE_HIDDEN; }

# --- The Output window floating alone and in a tabbed host.
output_whole() {
  local o
  o=$(visible_window '^Output$' 60)
  [ -n "$o" ] || fail "the floating Output window did not show ($1)"
  whole_on_screen "$o" "the Output window saved $1"
  echo "Output saved $1: $(window_rect "$o")"
}
for saved in "alone 1500 900 400 200" "alone 20 40 3840 2160" "tabbed 1500 900 3840 2160"; do
  read -r kind left top width height <<<"$saved"
  printf '[qelform]\r\nsize=0\r\nleft=20\r\ntop=40\r\nwidth=900\r\nheight=600\r\n' >"$ini"
  if [ "$kind" = alone ]; then
    put OutputForm Docked 0
    put OutputForm "Dock Host" 0
    put OutputForm Left "$left"
    put OutputForm Top "$top"
    put OutputForm Width "$width"
    put OutputForm Height "$height"
  else
    put OutputForm Docked 1
    put OutputForm "Dock Host" TPageControl
    put OutputForm "Dock Host Tag" 2
    put OutputForm "Dock Tab Host Tag" -1
    put OutputForm "Dock Host Left" "$left"
    put OutputForm "Dock Host Top" "$top"
    put OutputForm "Dock Host Width" "$width"
    put OutputForm "Dock Host Height" "$height"
    put OutputForm "Dock Host Visible" 1
  fi
  put OutputForm Visible 1
  start_and_close output_whole "$kind at $left,$top ${width}x$height"
done

# --- Saved minimised, and quit minimised.
normal_shown() {
  minimised && fail "saved minimised, it started minimised"
  whole_on_screen "$w" "the main window saved minimised"
}
printf '[qelform]\r\nsize=1\r\nleft=150\r\ntop=100\r\nwidth=700\r\nheight=500\r\n' >"$ini"
start_and_close normal_shown
echo "saved minimised: started in its normal state, saved size $(get qelform size)"
[ "$(get qelform size)" = 0 ] || fail "saved minimised and closed, size $(get qelform size) was saved"
# Minimised, then closed from outside: what it is saved as.
quit_minimised() {
  "$base/ide/qel" >"$work/out.txt" 2>&1 &
  pid=$!
  w=$(visible_window '^QEL C Compiler IDE')
  [ -n "$w" ] || { cat "$work/out.txt" >&2; fail "no main window appeared"; }
  if [ "$1" = 2 ]; then wait_until 60 maximised || fail "it did not start maximised"; fi
  atspi --timeout 60 wait "$app" "tool bar" '^Help$' >/dev/null || fail "the toolbars did not show"
  xdotool windowminimize "$w"
  wait_until 60 minimised || fail "it did not minimise"
  close_as_task_bar "$w"
  program_ends "a close while minimised"
}
for size in 0 2; do
  printf '[qelform]\r\nsize=%s\r\nleft=150\r\ntop=100\r\nwidth=700\r\nheight=500\r\n' "$size" >"$ini"
  quit_minimised "$size"
  echo "size $size, quit minimised: saved size $(get qelform size)"
  [ "$(get qelform size)" = "$size" ] || fail "size $size, quit minimised, saved size $(get qelform size)"
done

# --- A toolbar on the left side.
printf '[qelform]\r\nsize=0\r\nleft=20\r\ntop=40\r\nwidth=900\r\nheight=600\r\n' >"$ini"
# Edit dragged by its handle (its left end) onto the window's left edge, as
# a user docks it there.
to_left() {
  local bar x y frame fx fy fh step tx ty
  bar=$(atspi --timeout 60 wait "$app" "tool bar" '^Edit$') || fail "no toolbar Edit"
  read -r x y _ height <<<"$bar"
  frame=$(atspi --timeout 60 wait "$app" frame '^QEL C Compiler IDE') || fail "no main window"
  read -r fx fy _ fh <<<"$frame"
  x=$((x + 4))
  y=$((y + height / 2))
  tx=$((fx + 6))
  ty=$((fy + fh / 2))
  xdotool mousemove "$x" "$y" mousedown 1
  for step in $(seq 1 12); do
    xdotool mousemove $((x + (tx - x) * step / 12)) $((y + (ty - y) * step / 12))
    sleep 0.05
  done
  xdotool mouseup 1
  wait_until 20 edit_upright || fail "Edit did not dock on the left: $(atspi list "$app" "tool bar" '^Edit$')"
}
edit_upright() {
  local width height
  read -r _ _ width height _ < <(atspi --timeout 10 list "$app" "tool bar" '^Edit$')
  [ -n "$height" ] && [ "$height" -gt "$width" ]
}
start_and_close to_left
echo "Edit dragged to the left: side $(get "Toolbar Position" "Edit side")"
[ "$(get "Toolbar Position" "Edit side")" = left ] ||
  fail "Edit docked on the left was saved on side $(get "Toolbar Position" "Edit side")"
# After a restart it is on the left, upright; the window made shorter than
# it keeps its height, and the toolbar shows every button it showed.
client_height() { xwininfo -id "$w" | sed -n 's/^ *Height: *//p'; }
# The buttons toolbar $1 shows, one a line.
toolbar_buttons() {
  atspi dump "$app" | awk -v bar="tool bar: '$1'" '
    { match($0, /^ */); depth = RLENGTH; line = substr($0, depth + 1) }
    inside && depth <= at { inside = 0 }
    inside && line ~ /^push button:/ { print line }
    line == bar { inside = 1; at = depth }'
}
short_window() {
  local x fx buttons
  wait_until 60 edit_upright || fail "after a restart Edit is not upright on a side"
  read -r x _ _ _ _ < <(atspi list "$app" "tool bar" '^Edit$')
  read -r fx _ _ _ < <(atspi --timeout 60 wait "$app" frame '^QEL C Compiler IDE')
  [ $((x - fx)) -lt 20 ] || fail "after a restart Edit stands at x $x, not on the left of $fx"
  buttons=$(toolbar_buttons Edit)
  [ -n "$buttons" ] || fail "Edit shows no buttons"
  xdotool windowsize "$w" 900 150
  wait_until 20 short_reached || fail "the window did not take a new height"
  same_buttons() { [ "$(toolbar_buttons Edit)" = "$buttons" ]; }
  wait_until 20 same_buttons ||
    fail "in a short window Edit shows $(toolbar_buttons Edit | tr '\n' ';'), not $(tr '\n' ';' <<<"$buttons")"
  whole_on_screen "$w" "the main window made short"
  echo "made short: the window is $(client_height) high, Edit $(atspi list "$app" "tool bar" '^Edit$')," \
    "$(wc -l <<<"$buttons") buttons"
}
# The window manager has given the window the height asked, or the least
# the window keeps, and the window has laid itself out for it (its own
# height, as AT-SPI has it, is the window system's).
short_reached() {
  local height
  read -r _ _ _ height _ < <(atspi --timeout 10 list "$app" frame '^QEL C Compiler IDE')
  [ "$(client_height)" -lt 600 ] && [ "$height" = "$(client_height)" ]
}
start_and_close short_window

# --- The SX Wizard on the SX52BD's Other page.
printf '[qelform]\r\nsize=2\r\nleft=20\r\ntop=40\r\nwidth=900\r\nheight=600\r\n' >"$ini"
sx_other_page() {
  local wizard x y width height
  click_control "$app" "menu item" '^Project$'
  click_control "$app" "menu item" '^New$'
  click_control "$app" "menu item" '^SX Wizard$'
  # The project's main file: a folder of the user's own.
  mkdir -p "$HOME/robot"
  atspi --timeout 60 wait "$app" dialog . >/dev/null || fail "no file dialog"
  xdotool type --delay 20 "$HOME/robot/robot.c"
  xdotool key Return
  wizard=$(visible_window '^New project$' 60)
  [ -n "$wizard" ] || fail "the SX Wizard did not show"
  # The device chosen as a user chooses it, from the list opened.
  click_control "$app" "combo box" '^SX28AC$'
  read -r x y width height < <(atspi --timeout 60 wait "$app" "list item" '^SX52BD$') ||
    fail "the device list did not open"
  xdotool mousemove $((x + width / 2)) $((y + height / 2)) click 1
  atspi --timeout 60 wait "$app" "combo box" '^SX52BD$' >/dev/null || fail "SX52BD was not chosen"
  click_control "$app" "page tab" '^Other$'
  # The page shows the part's timers; the wizard stands whole on the screen.
  atspi --timeout 60 wait "$app" panel '^Timer 1$' >/dev/null ||
    fail "the Other page did not show the SX52BD's timer 1"
  whole_on_screen "$wizard" "the SX Wizard on the Other page"
  echo "SX Wizard, Other page: $(window_rect "$wizard")"
  xdotool windowactivate --sync "$wizard" key --clearmodifiers Escape
  wait_until 60 gone_wizard "$wizard" || fail "the SX Wizard did not close"
}
gone_wizard() { ! xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
start_and_close sx_other_page
exit 0
