#!/usr/bin/env bash
# Starts partedit, finds its window by caption once it shows, focuses it and
# sends Escape; passes when the program then ends by itself with exit code 0.
# A busy machine may take its time for each step: every wait is for a state
# (the window shown, the program ended), bounded only to end a hung run.
set -u
program=$1
unset QT_QPA_PLATFORM
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" >"$work/out.txt" 2>&1 &
pid=$!
fail() {
  echo "$*" >&2
  cat "$work/out.txt" >&2
  kill "$pid" 2>/dev/null
  exit 1
}
window=
for _ in $(seq 1 1200); do
  window=$(xdotool search --onlyvisible --name '^Device Table Editor$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || fail "partedit ended before its window showed"
  sleep 0.1
done
[ -n "$window" ] || fail "no window captioned \"Device Table Editor\" showed"
# Without a window manager the window is focused directly. A key that
# arrives before the window takes keys is lost, as it would be for a user,
# who then presses it again: so is it here, while the window still shows.
for i in $(seq 0 1199); do
  kill -0 "$pid" 2>/dev/null || break
  if [ $((i % 50)) -eq 0 ] &&
     xdotool search --onlyvisible --name '^Device Table Editor$' 2>/dev/null | grep -qx "$window"; then
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool key --window "$window" Escape 2>/dev/null
  fi
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "partedit still runs after Escape"
wait "$pid"
code=$?
[ "$code" -eq 0 ] || fail "partedit ended with exit code $code"
exit 0
