#!/usr/bin/env bash
# A program's main window started three times under a window manager, from
# an install base and per-user folders of its own, closed each time as a
# user closes it (Alt+F4 through openbox): its frame stands where it stood
# the time before and where the saved settings say. Then a place saved off
# every screen comes back onto the screen whole. Moved with the mouse and
# maximised, it keeps the place it was moved to (the IDE with its size and
# state, as it stands once restored after a restart; a floating tool window
# of the IDE, or a floating group of them tabbed together, maximised keeps
# its place too, and comes back there). The IDE, which keeps its
# size and state too, then: a size saved on a larger monitor (and the
# largest the window system has) comes back whole on the screen and cut to
# it; maximised, it comes back maximised over two restarts and, restored,
# at the place and size it had before; a first start is maximised and stays
# so.
# Usage: window_place.sh icd|qel <the build's install base>
# Run it on a display of its own (tests/support/xdisplay.sh, of any screen
# size); it starts openbox there.
kind=$1
built=$(cd "$2" && pwd)
xsession_name=$kind
. "$(dirname "$0")/xsession.sh"

base=$work/base
ini=$base/zorvu/qel.ini
mkdir -p "$base/zorvu"
case $kind in
  icd)
    icd_base "$base" "$built"
    program=("$base/icd/icd" +U)
    title='^ICD Control Program'
    first_place="208 114"
    section=
    # The ICD on the D2XX stand-in; the serial build sees no port.
    export QEL_FTD2XX=$built/standins/libftd2xx.so QEL_SIMICD_STATE=$work/simicd.state
    export QEL_SIMICD_TARGET=PIC16F877A QEL_FTD2XX_DESCRIPTION="ZUV Umbo40"
    export QEL_SERIAL_LINES=$built/standins/seriallines.so QEL_SERIAL_PORTS=
    # The split firmware notice asks to be read for seconds at every start.
    printf '[Global Warnings]\r\nSplitFW=False\r\n' >"$ini"
    ;;
  qel)
    qel_base "$base" "$built"
    program=("$base/ide/qel")
    title='^QEL C Compiler IDE'
    first_place="150 100"
    section=qelform
    # Not maximised (the first start's default), so its place is saved.
    printf '[qelform]\r\nsize=0\r\nleft=150\r\ntop=100\r\nwidth=700\r\nheight=500\r\n' >"$ini"
    ;;
  *) fail "no such program" ;;
esac

# The value of key in the ini file's section (the first key of that name
# anywhere when no section is given).
saved() {
  awk -v want="$section" -v key="$1" '
    { sub(/\r$/, "") }
    /^\[/ { s = tolower(substr($0, 2, length($0) - 2)); next }
    (want == "" || s == want) && tolower($0) ~ "^" key "=" { sub(/^[^=]*=/, ""); print; exit }
  ' "$ini"
}

# Where the frame of window $1 stands and how large it and its client area
# are ("left top width height client-width client-height"), or nothing
# before the window manager has framed it.
frame_rect() {
  local extents geometry x y width height fl fr ft fb
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p')
  [ -n "$extents" ] || return 0
  geometry=$(xwininfo -id "$1" 2>/dev/null) || return 0
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")
  width=$(sed -n 's/^ *Width: *//p' <<<"$geometry")
  height=$(sed -n 's/^ *Height: *//p' <<<"$geometry")
  IFS=', ' read -r fl fr ft fb <<<"$extents"
  echo "$((x - fl)) $((y - ft)) $((width + fl + fr)) $((height + ft + fb)) $width $height"
}
frame_place() { frame_rect "$1" | cut -d' ' -f1,2; }

# Whether openbox has window $1 maximised.
maximised() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q '_NET_WM_STATE_MAXIMIZED_HORZ'; }

# Starts the program and waits for its main window ($w) to be framed and for
# the frame to stand where the command given ($1, called with the frame
# rectangle) accepts it, for 120 s at most (a window is placed again once its
# frame is known), and prints the rectangle then; runs the command $2, when
# given, with the window; closes the window with Alt+F4 and waits for the
# program to end.
framed() { rect=$(frame_rect "$w") && [ -n "$rect" ] && "$1" "$rect"; }
start_and_close() {
  "${program[@]}" >"$work/out.txt" 2>&1 &
  pid=$!
  rect=
  w=$(visible_window "$title")
  [ -n "$w" ] || { cat "$work/out.txt" >&2; fail "no main window appeared"; }
  wait_until 120 framed "$1"
  [ -n "$rect" ] || fail "openbox did not frame the window"
  echo "$rect"
  if [ -n "${2:-}" ]; then "$2" >&2 || exit 1; fi
  xdotool windowactivate --sync "$w" key --clearmodifiers alt+F4
  program_ends "Alt+F4" >&2
}

# The places the starts wait for: the saved one (icd's default on its
# first start), and where the first start stood; then a frame wholly on
# the screen.
first=
at_first_place() {
  local left top
  read -r left top _ <<<"$1"
  [ "$left $top" = "${first:-$first_place}" ]
}
read -r screen_width screen_height < <(xwininfo -root | sed -n 's/.*Width: *//p; s/.*Height: *//p' | tr '\n' ' ')
on_screen() {
  local left top width height
  read -r left top width height _ <<<"$1"
  [ "$top" -ge 0 ] && [ "$left" -ge 0 ] && [ $((left + width)) -le "$screen_width" ] &&
    [ $((top + height)) -le "$screen_height" ]
}

for run in 1 2 3; do
  rect=$(start_and_close at_first_place) || exit 1
  place=$(cut -d' ' -f1,2 <<<"$rect")
  stored="$(saved left) $(saved top)"
  echo "start $run: frame at $place, saved $stored"
  [ "$place" = "$stored" ] || fail "start $run: the frame stood at $place but $stored was saved"
  if [ -z "$first" ]; then
    first=$place
    [ "$place" = "$first_place" ] || fail "the frame stood at $place, not at $first_place"
  fi
  [ "$place" = "$first" ] || fail "start $run: the frame moved from $first to $place"
done

# A place past the screen's top right corner: the frame comes back whole.
sed -i -E 's/^(left)=[^\r]*/\1=5000/I; s/^(top)=[^\r]*/\1=-300/I' "$ini"
rect=$(start_and_close on_screen) || exit 1
echo "from 5000 -300: frame $rect on a $screen_width x $screen_height screen"
on_screen "$rect" || fail "a place off the screen stayed off it: $rect"

# Moved with the mouse (its title bar dragged) and then maximised: the place
# it was moved to is saved (the IDE's with its size and the maximised
# state), and after a restart it stands there (the IDE once restored).
case $kind in
  icd)
    sed -i -E 's/^(left)=[^\r]*/\1=208/I; s/^(top)=[^\r]*/\1=114/I' "$ini"
    moved="108 204"
    ;;
  qel)
    printf '[qelform]\r\nsize=0\r\nleft=150\r\ntop=100\r\nwidth=700\r\nheight=500\r\n' >"$ini"
    moved="50 190"
    ;;
esac
at_moved_place() {
  local left top
  read -r left top _ <<<"$1"
  [ "$left $top" = "$moved" ]
}
becomes_maximised() { wait_until 120 maximised "$w" || fail "it did not become maximised"; }
# Waits for a maximised window and restores it with a double click on its
# title bar (as a user restores it): its frame stands at $normal, with the
# client area's size ("left top width height").
at_normal_place() {
  local left top client_width client_height
  read -r left top _ _ client_width client_height <<<"$1"
  [ "$left $top $client_width $client_height" = "$normal" ]
}
restore() {
  local left top width client_width
  becomes_maximised
  wait_until 120 framed on_screen
  read -r left top width _ client_width _ <<<"$rect"
  # The title bar: above the client area, within the frame.
  xdotool mousemove $((left + width / 2)) $((top + 2)) click --repeat 2 --delay 80 1
  wait_until 120 framed at_normal_place ||
    fail "restored, the frame stands at $rect, not at $normal"
  echo "restored: frame $rect"
}
# Drags the title bar (inside it, below the edge that resizes the window) by
# -100 +90 from where the frame stands, unless it stands there already. The
# button is let go once the frame has followed the pointer there (the pointer
# nudged meanwhile: a busy window manager may take the press after the
# first motion).
drag_to_moved_place() {
  local left top width x y followed
  framed at_moved_place && return 0
  read -r left top width _ <<<"$rect"
  [ -n "$width" ] || return 1
  x=$((left + width / 2 - 100))
  y=$((top + 100))
  nudge() {
    xdotool mousemove --sync "$x" $((y + 1))
    xdotool mousemove --sync "$x" "$y"
    framed at_moved_place
  }
  xdotool mousemove --sync $((left + width / 2)) $((top + 10)) mousedown 1
  xdotool mousemove --sync $((left + width / 2 - 50)) $((top + 55))
  xdotool mousemove --sync "$x" "$y"
  wait_until 10 nudge
  followed=$?
  xdotool mouseup 1
  # A window still being placed as it was shown may take its place back:
  # dragged again then.
  [ "$followed" = 0 ] && wait_until 5 framed at_moved_place
}
move_and_maximise() {
  local left top width
  wait_until 120 drag_to_moved_place || fail "dragged, the frame stands at $rect, not at $moved"
  read -r left top width _ <<<"$rect"
  xdotool mousemove $((left + width / 2)) $((top + 10)) click --repeat 2 --delay 80 1
  becomes_maximised
  echo "moved to $moved, then maximised"
}
start_and_close at_first_place move_and_maximise >/dev/null || exit 1
echo "moved and maximised: saved $(saved left) $(saved top)"
[ "$(saved left) $(saved top)" = "$moved" ] ||
  fail "moved and maximised, it was saved at $(saved left) $(saved top), not at $moved"
if [ "$kind" = icd ]; then
  start_and_close at_moved_place >/dev/null || exit 1
  exit 0
fi
[ "$(saved size) $(saved width) $(saved height)" = "2 700 500" ] ||
  fail "moved and maximised, it was saved as size $(saved size), $(saved width) x $(saved height)"
normal="$moved 700 500"
start_and_close on_screen restore >/dev/null || exit 1

# A floating Output window maximised (as the window menu or a task bar
# maximises it: it has no title bar of the window manager's) keeps the place
# and size it had before.
maximise_as_task_bar() {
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
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]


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
event.xclient.message_type = x.XInternAtom(display, b"_NET_WM_STATE", 0)
event.xclient.format = 32
event.xclient.data[0] = 1  # add
event.xclient.data[1] = x.XInternAtom(display, b"_NET_WM_STATE_MAXIMIZED_VERT", 0)
event.xclient.data[2] = x.XInternAtom(display, b"_NET_WM_STATE_MAXIMIZED_HORZ", 0)
event.xclient.data[3] = 2  # from a pager or task bar
# SubstructureNotify and SubstructureRedirect: to the window manager.
x.XSendEvent(display, x.XDefaultRootWindow(display), 0, (1 << 19) | (1 << 20),
             ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
EOF
}
# Maximises the floating tool window titled $tool_title ($tool_what) as a
# task bar does, and waits for it to be so.
maximise_tool() {
  local t
  t=$(visible_window "$tool_title" 60)
  [ -n "$t" ] || fail "$tool_what did not show"
  maximise_as_task_bar "$t"
  wait_until 120 maximised "$t" || fail "$tool_what did not become maximised"
  echo "$tool_what maximised"
}
tool_title='^Output$'
tool_what="the floating Output window"
printf '[qelform]\r\nsize=0\r\nleft=20\r\ntop=40\r\nwidth=900\r\nheight=600\r\n' >"$ini"
put OutputForm Docked 0
put OutputForm "Dock Host" 0
put OutputForm Left 300
put OutputForm Top 300
put OutputForm Width 400
put OutputForm Height 200
put OutputForm Visible 1
start_and_close on_screen maximise_tool >/dev/null || exit 1
output="$(get OutputForm Left) $(get OutputForm Top) $(get OutputForm Width) $(get OutputForm Height)"
echo "the Output window maximised: saved $output"
[ "$output" = "300 300 400 200" ] ||
  fail "the Output window maximised was saved at $output, not at 300 300 400 200"

# A floating group of tool windows tabbed together (the Output window and
# the Project Tree) maximised alike keeps its place and size, and at the
# next start it stands there again, not over the whole screen.
group_place() {
  echo "$(get "$1" "Dock Host Left") $(get "$1" "Dock Host Top") $(get "$1" "Dock Host Width") $(get "$1" "Dock Host Height")"
}
for form in OutputForm fqelnavigate; do
  put "$form" Docked 1
  put "$form" "Dock Host" TPageControl
  put "$form" "Dock Host Tag" 1
  put "$form" "Dock Tab Host Tag" -1
  put "$form" "Dock Host Left" 300
  put "$form" "Dock Host Top" 300
  put "$form" "Dock Host Width" 400
  put "$form" "Dock Host Height" 200
  put "$form" "Dock Host Visible" 1
  put "$form" Visible 1
done
tool_title='^(Output, Project Tree|Project Tree, Output)$'
tool_what="the floating group of the Output window and the Project Tree"
start_and_close on_screen maximise_tool >/dev/null || exit 1
for form in OutputForm fqelnavigate; do
  echo "the floating group maximised: $form saved $(group_place "$form")"
  [ "$(group_place "$form")" = "300 300 400 200" ] ||
    fail "the floating group maximised was saved at $(group_place "$form") for $form, not at 300 300 400 200"
done
group_rect=
group_at_its_place() {
  local g
  g=$(visible_window "$tool_title" 60)
  [ -n "$g" ] || fail "the floating group did not come back"
  group_at() {
    local rect client_width client_height
    rect=$(frame_rect "$g") && [ -n "$rect" ] || return 1
    group_rect=$rect
    read -r _ _ _ _ client_width client_height <<<"$rect"
    [ "$client_width $client_height" = "400 200" ]
  }
  wait_until 120 group_at || fail "the floating group came back as $group_rect, not 400 x 200"
  ! maximised "$g" || fail "the floating group came back maximised"
  echo "the floating group came back: frame $group_rect"
}
start_and_close on_screen group_at_its_place >/dev/null || exit 1

# A size saved on a larger monitor, and the largest the window system has:
# the frame comes back whole on the screen, as large as the screen holds;
# the window closes with Alt+F4 as any other does, and what it saves fits.
for size in "3840 2160" "32767 32767"; do
  read -r width height <<<"$size"
  printf '[qelform]\r\nsize=0\r\nleft=150\r\ntop=100\r\nwidth=%s\r\nheight=%s\r\n' "$width" "$height" >"$ini"
  rect=$(start_and_close on_screen) || exit 1
  echo "a size of $width x $height: frame $rect on a $screen_width x $screen_height screen"
  on_screen "$rect" || fail "a size of $width x $height left the frame off the screen: $rect"
  read -r _ _ frame_width frame_height _ <<<"$rect"
  [ "$frame_width $frame_height" = "$screen_width $screen_height" ] ||
    fail "a size of $width x $height was not cut to the screen: $rect"
  [ "$(saved width)" -le "$screen_width" ] && [ "$(saved height)" -le "$screen_height" ] ||
    fail "a size of $width x $height was saved as $(saved width) x $(saved height)"
done

# Maximised, with the place to restore to: it comes back maximised twice,
# keeping that place; restored with a double click on its title bar (as a
# user restores it), it stands there.
printf '[qelform]\r\nsize=2\r\nleft=150\r\ntop=100\r\nwidth=700\r\nheight=500\r\n' >"$ini"
becomes_maximised() { wait_until 120 maximised "$w" || fail "it did not come back maximised"; }
for run in 1 2; do
  start_and_close on_screen becomes_maximised >/dev/null || exit 1
  echo "maximised, start $run: saved size $(saved size), $(saved left) $(saved top) $(saved width) x $(saved height)"
  [ "$(saved size)" = 2 ] || fail "maximised, start $run: size $(saved size) was saved"
  [ "$(saved left) $(saved top) $(saved width) $(saved height)" = "150 100 700 500" ] ||
    fail "maximised, start $run: the place to restore to was lost"
done
normal="150 100 700 500"
start_and_close on_screen restore >/dev/null || exit 1
[ "$(saved size) $(saved left) $(saved top) $(saved width) $(saved height)" = "0 150 100 700 500" ] ||
  fail "restored, it was saved as size $(saved size) at $(saved left) $(saved top) $(saved width) x $(saved height)"

# A first start (no settings) is maximised, and is saved so.
rm -f "$ini"
start_and_close on_screen becomes_maximised >/dev/null || exit 1
echo "a first start: saved size $(saved size)"
[ "$(saved size)" = 2 ] || fail "a first start was saved with size $(saved size)"
exit 0
