# Sourced by the scripts that run a built program on a display of their own
# (tests/support/xdisplay.sh): a scratch folder ($work) with the per-user
# folders in it, openbox started on the display, and a program started as
# $pid; all of them go when the script ends. Set xsession_name (the prefix of
# fail's message) before sourcing.
set -u
work=$(mktemp -d)
wm=
pid=
xsession_cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  rm -rf "$work"
}
trap xsession_cleanup EXIT
unset QT_QPA_PLATFORM
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_STATE_HOME=$work/home/state
export XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"

fail() {
  echo "$xsession_name: $*" >&2
  exit 1
}

# Runs the command given until it succeeds, for $1 seconds at most by the
# clock (a busy machine stretches every round); fails when it never did.
# The state a test waits for, not a time it sleeps.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
openbox >/dev/null 2>&1 &
wm=$!
wait_until 120 wm_ready || fail "openbox did not start"

# The first visible window whose name matches $1, waited for while the
# program ($pid) runs, up to $2 seconds (120 unless given); empty when none
# came.
visible_window() {
  local w= deadline=$((SECONDS + ${2:-120}))
  while [ "$SECONDS" -lt "$deadline" ]; do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$w" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$w"
}

# get SECTION KEY: the value in the ini file $ini (sections and keys without
# case).
get() {
  awk -v want="$1" -v key="$2" '
    BEGIN { want = tolower(want); key = tolower(key) }
    { sub(/\r$/, "") }
    /^\[/ { s = tolower(substr($0, 2, length($0) - 2)); next }
    s == want && index(tolower($0), key "=") == 1 { print substr($0, length(key) + 2); exit }
  ' "$ini"
}

# put SECTION KEY VALUE: sets the value, adding the key or section.
put() {
  awk -v want="$1" -v key="$2" -v value="$3" '
    BEGIN { lwant = tolower(want); lkey = tolower(key) }
    { sub(/\r$/, "") }
    /^\[/ {
      if (in_section && !done) { print key "=" value "\r"; done = 1 }
      in_section = tolower(substr($0, 2, length($0) - 2)) == lwant
    }
    in_section && index(tolower($0), lkey "=") == 1 {
      if (!done) print key "=" value "\r"
      done = 1
      next
    }
    { print $0 "\r" }
    END {
      if (!done && !in_section) print "[" want "]\r"
      if (!done) print key "=" value "\r"
    }
  ' "$ini" >"$work/ini.new" && mv "$work/ini.new" "$ini"
}

# The program's controls through AT-SPI (tests/support/atspi.py).
atspi() { /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/atspi.py" "$@"; }

# Clicks the control of program $1 with role $2 whose name, tool tip or text
# matches $3 in its middle, as a user clicks it, once it shows enabled (60 s
# at most); fails when it does not.
click_control() {
  local x y width height
  read -r x y width height < <(atspi --timeout 60 enabled "$1" "$2" "$3") ||
    fail "no $2 \"$3\" to click"
  xdotool mousemove $((x + width / 2)) $((y + height / 2)) click 1
}

# Waits up to 120 s for the program ($pid) to end once $1 closed it; fails
# when it still runs (it is ended then) or ends with an exit code other than
# 0 (showing its output, $work/out.txt, where there is one).
program_gone() { ! kill -0 "$pid" 2>/dev/null; }
program_ends() {
  wait_until 120 program_gone
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    fail "still runs after $1"
  fi
  local code=0
  wait "$pid" || code=$?
  pid=
  if [ "$code" -ne 0 ]; then
    [ -f "$work/out.txt" ] && cat "$work/out.txt" >&2
    fail "ended with exit code $code"
  fi
}

# An install base of icd's own at $1 from the build's base $2: the program's
# files copied (icd writes beside itself), the libraries and the device
# database linked (they are only read).
icd_base() {
  mkdir -p "$1/icd" "$1/zorvu"
  for f in icd icd.version spbu.bmp; do cp "$2/icd/$f" "$1/icd/"; done
  for d in dll debuggers utils; do ln -s "$2/$d" "$1/$d"; done
}

# An install base of qel's own at $1 from the build's base $2: the program's
# files and the shipped data copied (qel writes its shared settings there),
# the rest linked.
qel_base() {
  mkdir -p "$1/ide" "$1/zorvu"
  cp "$2"/ide/* "$1/ide/"
  cp "$2"/zorvu/* "$1/zorvu/"
  local d
  for d in "$2"/*; do [ -e "$1/$(basename "$d")" ] || ln -s "$d" "$1/"; done
}
