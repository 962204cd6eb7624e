#!/usr/bin/env bash
# A program's main window started three times under a window manager, from
# an install base and per-user folders of its own, closed each time as a
# user closes it (Alt+F4 through openbox): its frame stands where it stood
# the time before and where the saved settings say. Then a place saved off
# every screen comes back onto the screen whole.
# Usage: window_place.sh icd|qel <the build's install base>
# Run it on a display of its own (tests/support/xdisplay.sh); it starts
# openbox there.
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
    mkdir -p "$base/ide"
    cp "$built"/ide/* "$base/ide/"
    cp "$built"/zorvu/* "$base/zorvu/"
    for d in "$built"/*; do [ -e "$base/$(basename "$d")" ] || ln -s "$d" "$base/"; done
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

# Where the frame of window $1 stands ("left top"), or nothing before the
# window manager has framed it.
frame_place() {
  local extents geometry x y fl ft
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p')
  [ -n "$extents" ] || return 0
  geometry=$(xwininfo -id "$1" 2>/dev/null) || return 0
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")
  IFS=', ' read -r fl _ ft _ <<<"$extents"
  echo "$((x - fl)) $((y - ft))"
}

# Starts the program, waits for its main window to be framed and for the
# frame to stand where the command given ($1, called with the place) accepts
# it, for 20 s at most (a window is placed again once its frame is known),
# prints where it stands then, closes the window with Alt+F4 and waits for
# the program to end.
start_and_close() {
  "${program[@]}" >"$work/out.txt" 2>&1 &
  pid=$!
  local w= place=
  w=$(visible_window "$title")
  [ -n "$w" ] || { cat "$work/out.txt" >&2; fail "no main window appeared"; }
  for _ in $(seq 1 200); do
    place=$(frame_place "$w")
    [ -n "$place" ] && "$1" "$place" && break
    sleep 0.1
  done
  [ -n "$place" ] || fail "openbox did not frame the window"
  echo "$place"
  xdotool windowactivate --sync "$w" key --clearmodifiers alt+F4
  program_ends "Alt+F4" >&2
}

# The places the starts wait for: the saved one (icd's default on its
# first start), and where the first start stood; then a place wholly on
# the screen.
first=
at_first_place() { [ "$1" = "${first:-$first_place}" ]; }
read -r screen_width screen_height < <(xwininfo -root | sed -n 's/.*Width: *//p; s/.*Height: *//p' | tr '\n' ' ')
on_screen() {
  local left top
  read -r left top <<<"$1"
  [ "$top" -ge 0 ] && [ "$left" -ge 0 ] && [ "$left" -lt "$screen_width" ] && [ "$top" -lt "$screen_height" ]
}

for run in 1 2 3; do
  place=$(start_and_close at_first_place) || exit 1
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
place=$(start_and_close on_screen) || exit 1
echo "from 5000 -300: frame at $place on a $screen_width x $screen_height screen"
on_screen "$place" || fail "a place off the screen stayed off it: $place"
exit 0
