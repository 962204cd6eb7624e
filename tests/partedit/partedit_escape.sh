#!/usr/bin/env bash
# Starts partedit, finds its window by caption, focuses it and sends Escape;
# passes when the program then ends by itself with exit code 0.
set -u
program=$1
unset QT_QPA_PLATFORM
"$program" &
pid=$!
window=
for _ in $(seq 1 300); do
  window=$(xdotool search --name '^Device Table Editor$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "no window captioned \"Device Table Editor\" appeared" >&2
  kill "$pid"
  exit 1
fi
# Without a window manager the window is focused directly.
xdotool windowfocus --sync "$window"
xdotool key --window "$window" Escape
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "partedit still runs after Escape" >&2
  kill "$pid"
  exit 1
fi
wait "$pid"
code=$?
[ "$code" -eq 0 ] || echo "partedit ended with exit code $code" >&2
exit "$code"
