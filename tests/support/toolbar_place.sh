#!/usr/bin/env bash
# The built IDE under a window manager, started from an install base and
# per-user folders of its own and closed as a user closes it (Alt+F4): toolbars
# that stand clear of their left neighbours, a floating toolbar and a floating
# Project Tree and Output window are where they were left after each of three
# restarts, the tool windows above the main window; a toolbar dragged with the
# mouse onto its neighbours leaves none of them narrower than its own width
# (which shows the extension button) and moves none beyond it, also after a
# restart; so does a toolbar dragged rightward to the edge of a window
# narrower than the row could stretch (Compile, then Help). The toolbars are
# found through AT-SPI (tests/support/atspi.py) by their names.
# Usage: toolbar_place.sh <the build's install base>
# Run it on a display of its own (tests/support/xdisplay.sh); it starts
# openbox there.
built=$(cd "$1" && pwd)
support=$(cd "$(dirname "$0")" && pwd)
xsession_name=toolbar_place
. "$support/xsession.sh"
app="ZUV C"

base=$work/base
ini=$base/zorvu/qel.ini
qel_base "$base" "$built"
# Wide enough for the whole row of toolbars, and not maximised.
printf '[qelform]\r\nsize=0\r\nleft=20\r\ntop=40\r\nwidth=1200\r\nheight=700\r\n' >"$ini"

tb() { get "Toolbar Position" "$1 $2"; }

# Starts the IDE, waits for its main window (in $w) to be framed and its
# toolbars to show, runs the command given (if any), closes the window with
# Alt+F4 and waits for the end.
start_and_close() {
  "$base/ide/qel" >"$work/out.txt" 2>&1 &
  pid=$!
  w=$(visible_window '^QEL C Compiler IDE')
  [ -n "$w" ] || { cat "$work/out.txt" >&2; fail "no main window appeared"; }
  for _ in $(seq 1 200); do
    xprop -id "$w" _NET_FRAME_EXTENTS 2>/dev/null | grep -q ' = ' && break
    sleep 0.1
  done
  atspi --timeout 60 wait "$app" "tool bar" '^Help$' >/dev/null || fail "the toolbars did not show"
  "$@"
  xdotool windowactivate --sync "$w" key --clearmodifiers alt+F4
  program_ends "Alt+F4"
}

# The name a toolbar of qel.ini shows to AT-SPI (its caption).
shown_name() {
  case $1 in
    File) echo General ;;
    Compiler-Select) echo "Compiler Select" ;;
    *) echo "$1" ;;
  esac
}

# Whether the main window now shows every toolbar that has an own width at
# that width at least.
none_squeezed() {
  local x y width height name ini_name
  while read -r x y width height name; do
    for ini_name in "${!own[@]}"; do
      [ "$(shown_name "$ini_name")" = "$name" ] && [ "$width" -lt "${own[$ini_name]}" ] && return 1
    done
  done < <(atspi --timeout 10 list "$app" "tool bar" .)
  return 0
}

# Drags the toolbar of qel.ini name $1 by its handle (its left end) to x
# $2 on the screen ("right": the main window's right edge), as a user does
# with the mouse, and waits up to 20 s for the main window to show none of
# the toolbars squeezed.
drag_toolbar() {
  local bar x y width height to frame fx fw step
  bar=$(atspi --timeout 60 wait "$app" "tool bar" "^$(shown_name "$1")\$") || fail "no toolbar $1"
  read -r x y width height <<<"$bar"
  to=$2
  if [ "$to" = right ]; then
    frame=$(atspi --timeout 60 wait "$app" frame '^QEL C Compiler IDE') || fail "no main window"
    read -r fx _ fw _ <<<"$frame"
    to=$((fx + fw - 2))
  fi
  x=$((x + 4))
  y=$((y + height / 2))
  xdotool mousemove "$x" "$y" mousedown 1
  # The pointer moves in steps, as a hand moves it.
  for step in $(seq 1 12); do
    xdotool mousemove $((x + (to - x) * step / 12)) "$y"
    sleep 0.05
  done
  xdotool mouseup 1
  for _ in $(seq 1 25); do
    none_squeezed && return 0
    sleep 0.2
  done
  echo "$1 dragged to $to: toolbars still squeezed: $(atspi list "$app" "tool bar" . | tr '\n' ';')" >&2
}

# The shown toolbars of the first row, left to right: "name left width".
first_row() {
  local top name
  top=$(tb File top)
  for name in File Compiler-Select Compile Project Debug View Edit Help Tools; do
    [ "$(get Toolbar "$name")" = 1 ] && [ "$(tb "$name" docked)" = 1 ] &&
      [ "$(tb "$name" top)" = "$top" ] && echo "$name $(tb "$name" left) $(tb "$name" width)"
  done | sort -k2,2n
}

# No toolbar of the first row narrower than its own width or overlapping
# the next one.
check_row() {
  local name left width next_left=
  while read -r name left width; do
    [ "$width" -ge "${own[$name]:-1}" ] ||
      fail "$1: $name is $width wide, narrower than its own ${own[$name]} (squeezed)"
  done < <(first_row)
  first_row | awk -v when="$1" '
    NR > 1 && $2 < end { print when ": " prev " reaches over " $1; bad = 1 }
    { end = $2 + $3; prev = $1 }
    END { exit bad }' >&2 || fail "$1: toolbars overlap"
}

# A first start with the row packed (each toolbar a pixel to the right of the
# one before): the widths it saves are the toolbars' own, save the last one's,
# which reaches to the end of the row.
x=0
for name in File Compiler-Select Compile Project Debug View Edit Help; do
  put "Toolbar Position" "$name docked" 1
  put "Toolbar Position" "$name top" 2
  put "Toolbar Position" "$name left" $((x += 1))
done
start_and_close
declare -A own
while read -r name left width; do own[$name]=$width; done < <(first_row)
last=$(first_row | tail -n 1 | cut -d' ' -f1)
[ "$last" = Help ] && [ -n "${own[Edit]:-}" ] || fail "Edit and Help do not end the first row"
unset 'own[Help]'
echo "packed: $(first_row | tr '\n' ';')"

# Edit and Help stand clear of their left neighbours; the Project Tree and
# the Output window float (section, caption, left, top, width, height).
edit_left=$(($(tb Edit left) + 60))
help_left=$((edit_left + own[Edit] + 80))
[ "$help_left" -lt 1100 ] || fail "no room for Help at $help_left"
put "Toolbar Position" "Edit left" "$edit_left"
put "Toolbar Position" "Help left" "$help_left"
# So does the Debug toolbar.
put "Toolbar Position" "Debug docked" 0
put "Toolbar Position" "Debug left" 300
put "Toolbar Position" "Debug top" 600
floating=("fqelnavigate|Project Tree|400|300|260|320" "OutputForm|Output|700|500|400|200")
for f in "${floating[@]}"; do
  IFS='|' read -r section _ left top width height <<<"$f"
  put "$section" Docked 0
  put "$section" "Dock Host" 0
  put "$section" Left "$left"
  put "$section" Top "$top"
  put "$section" Width "$width"
  put "$section" Height "$height"
  put "$section" Visible 1
done

# The place on the screen ("left top") of the window of the caption given and
# whether the window manager stacks it above the main window ("above" or
# "below"), or "none".
tool_place() {
  local t id m= place
  t=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
  [ -n "$t" ] || { echo none; return; }
  place=$(xwininfo -id "$t" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    END { print x, y }')
  # The stacking order lists the windows bottom to top.
  for id in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,/ /g'); do
    [ $((id)) -eq "$w" ] && m=1
    [ $((id)) -eq "$t" ] && [ -n "$m" ] && { echo "$place above"; return; }
  done
  echo "$place below"
}

tool_places() {
  local f section caption left top
  for f in "${floating[@]}"; do
    IFS='|' read -r section caption left top _ <<<"$f"
    echo "$caption|$(tool_place "$caption")"
  done
}

# The floating windows and toolbar were saved floating, at their places.
saved_floating() {
  local f section caption left top
  for f in "${floating[@]}"; do
    IFS='|' read -r section caption left top _ <<<"$f"
    [ "$(get "$section" Docked)" = 0 ] || fail "$1: $caption was saved docked"
    [ "$(get "$section" Left) $(get "$section" Top)" = "$left $top" ] ||
      fail "$1: the place of $caption was saved as $(get "$section" Left) $(get "$section" Top)"
  done
  [ "$(tb Debug docked) $(tb Debug left) $(tb Debug top)" = "0 300 600" ] ||
    fail "$1: the floating Debug toolbar was saved as $(tb Debug docked) $(tb Debug left) $(tb Debug top) (docked, left, top)"
}

# Waits up to 20 s for the floating windows to stand at their places above
# the main window; what they show then is in $shown.
floating_shown() {
  local expected=
  for f in "${floating[@]}"; do
    IFS='|' read -r _ caption left top _ <<<"$f"
    expected+="$caption|$left $top above"$'\n'
  done
  for _ in $(seq 1 100); do
    shown=$(tool_places)
    [ "$shown"$'\n' = "$expected" ] && return 0
    sleep 0.2
  done
}

for run in 1 2 3; do
  shown=
  start_and_close floating_shown
  echo "restart $run: Edit $(tb Edit left), Help $(tb Help left);" \
    "$(tr '\n' ';' <<<"$shown")"
  [ "$(tb Edit left)" = "$edit_left" ] || fail "restart $run: Edit moved from $edit_left"
  [ "$(tb Help left)" = "$help_left" ] || fail "restart $run: Help moved from $help_left"
  for f in "${floating[@]}"; do
    IFS='|' read -r section caption left top _ <<<"$f"
    place=$(grep "^$caption|" <<<"$shown" | cut -d'|' -f2)
    [ "$place" = "$left $top above" ] ||
      fail "restart $run: $caption stood at $place, not $left $top above the main window"
  done
  saved_floating "restart $run"
  check_row "restart $run"
done

# Edit dragged by its handle onto its left neighbours.
drag_edit() {
  local bar
  bar=$(atspi --timeout 60 wait "$app" "tool bar" '^Edit$') || fail "no toolbar Edit"
  drag_toolbar Edit $(($(cut -d' ' -f1 <<<"$bar") - 240))
}
start_and_close drag_edit
dragged=$(tb Edit left)
echo "dragged: $(first_row | tr '\n' ';')"
[ "$dragged" -lt "$edit_left" ] || fail "the drag did not move Edit from $edit_left"
[ "$(tb Help left)" = "$help_left" ] ||
  fail "dragging Edit moved Help, which stood clear of it, from $help_left to $(tb Help left)"
check_row "after the drag"
saved_floating "after the drag"
start_and_close
[ "$(tb Edit left)" = "$dragged" ] || fail "after a restart Edit moved from $dragged to $(tb Edit left)"
check_row "after the drag and a restart"
saved_floating "after the drag and a restart"

# A window narrower than the row could stretch, the toolbars where a first
# start puts them (the Debug toolbar docked, the tool windows docked).
for name in Compile Help; do
  printf '[qelform]\r\nsize=0\r\nleft=20\r\ntop=40\r\nwidth=1100\r\nheight=700\r\n' >"$ini"
  start_and_close drag_toolbar "$name" right
  echo "narrow, $name dragged rightward: $(first_row | tr '\n' ';')"
  check_row "$name dragged rightward in a narrow window"
  start_and_close
  echo "narrow, $name dragged and a restart: $(first_row | tr '\n' ';')"
  check_row "$name dragged rightward in a narrow window and a restart"
done
# A row saved pushed past the window's edge, as such a drag once left it:
# the toolbars come back at their widths.
printf '[qelform]\r\nsize=0\r\nleft=20\r\ntop=40\r\nwidth=1100\r\nheight=700\r\n' >"$ini"
for place in File:0 Compiler-Select:231 Compile:776 Project:830 Debug:884 View:938 Edit:992 \
             Help:1046; do
  put "Toolbar Position" "${place%%:*} docked" 1
  put "Toolbar Position" "${place%%:*} top" 2
  put "Toolbar Position" "${place%%:*} left" "${place#*:}"
done
start_and_close
echo "narrow, saved squeezed: $(first_row | tr '\n' ';')"
check_row "a row saved past the edge of a narrow window"

# The width of the main window's client area.
client_width() { xwininfo -id "$w" | sed -n 's/^ *Width: *//p'; }
width_is() { [ "$(client_width)" = "$1" ]; }
# Every docked toolbar shown in any row saved at its own width at least.
check_rows() {
  local name
  for name in "${!own[@]}"; do
    [ "$(get Toolbar "$name")" = 1 ] && [ "$(tb "$name" docked)" = 1 ] || continue
    [ "$(tb "$name" width)" -ge "${own[$name]}" ] ||
      fail "$1: $name was saved $(tb "$name" width) wide, narrower than its own ${own[$name]}"
  done
}
# Waits for the main window to show no toolbar squeezed.
unsqueezed() { wait_until 60 none_squeezed || fail "$1: toolbars squeezed: $(atspi list "$app" "tool bar" . | tr '\n' ';')"; }
# The window made $1 pixels wide, as a user drags its border, then no
# toolbar squeezed.
narrow_to() {
  xdotool windowsize "$w" "$1" 700
  wait_until 60 width_is "$1" || fail "the window did not become $1 wide"
  unsqueezed "made $1 wide"
}
# The maximised window restored with a double click on its title bar, as a
# user restores it, to the width it is saved with, $1; then no toolbar
# squeezed.
restore_to() {
  local x y top
  wait_until 60 maximised || fail "it did not start maximised"
  read -r x y < <(xwininfo -id "$w" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')
  top=$(xprop -id "$w" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | cut -d, -f3)
  xdotool mousemove $((x + 200)) $((y - top / 2)) click --repeat 2 --delay 80 1
  wait_until 60 width_is "$1" || fail "restored, the window is $(client_width) wide, not $1"
  unsqueezed "restored to $1"
}
maximised() { xprop -id "$w" _NET_WM_STATE | grep -q MAXIMIZED_HORZ; }
drag_and_narrow() {
  drag_toolbar Compile right
  narrow_to 1000
}
drag_and_restore() {
  wait_until 60 maximised || fail "it did not start maximised"
  drag_toolbar Compile right
  restore_to 1100
}
# In a wide window, Compile dragged by its handle to the right edge, then
# the window made 1000 wide; then a restart.
printf '[qelform]\r\nsize=0\r\nleft=20\r\ntop=40\r\nwidth=1250\r\nheight=700\r\n' >"$ini"
start_and_close drag_and_narrow
echo "dragged, then 1000 wide: $(first_row | tr '\n' ';')"
check_rows "Compile dragged rightward, then the window narrowed"
start_and_close unsqueezed "a restart after the narrowing"
check_rows "Compile dragged rightward, the window narrowed and a restart"
# Maximised, Compile dragged to the right edge, then restored to 1100.
printf '[qelform]\r\nsize=2\r\nleft=20\r\ntop=40\r\nwidth=1100\r\nheight=700\r\n' >"$ini"
start_and_close drag_and_restore
echo "maximised, dragged, restored: $(first_row | tr '\n' ';')"
check_rows "maximised, Compile dragged rightward, restored to 1100"
# A first start in a window narrower than the row of toolbars: they go on in
# a second row, none squeezed, then and after a restart.
printf '[qelform]\r\nsize=0\r\nleft=20\r\ntop=40\r\nwidth=900\r\nheight=700\r\n' >"$ini"
start_and_close unsqueezed "a first start 900 wide"
echo "900 wide: $(first_row | tr '\n' ';')"
check_rows "a first start 900 wide"
[ "$(tb File top)" != "$(tb Help top)" ] || fail "900 wide, Help stayed in the first row"
start_and_close unsqueezed "a restart 900 wide"
check_rows "a restart 900 wide"
exit 0
