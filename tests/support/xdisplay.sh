#!/usr/bin/env bash
# Runs the command given on a virtual X display of its own (Xvfb, one screen
# of 1280x1024 at 24 bits, or of the size QEL_XVFB_SCREEN gives, such as
# 1024x768) and in a session bus of its own, on which Qt
# programs make their controls known to tests/support/atspi.py; ends both
# with it and exits with the command's exit code. Xvfb takes a free display itself and names it
# (-displayfd), so tests run side by side never race for one display number;
# and it does not reset when its last client leaves, which would turn away
# a client connecting meanwhile (a window manager starting while a poll for
# it comes and goes).
# Usage: xdisplay.sh command [argument...]
set -u
tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${QEL_XVFB_SCREEN:-1280x1024}x24" -nolisten tcp -noreset 3>"$tmp/display" >"$tmp/xvfb.txt" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$tmp"' EXIT
# The number is written once the display takes clients; a busy machine may
# take some seconds.
for _ in $(seq 1 300); do
  [ -s "$tmp/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
display=$(head -n 1 "$tmp/display")
if [ -z "$display" ]; then
  echo "xdisplay: Xvfb did not start" >&2
  cat "$tmp/xvfb.txt" >&2
  exit 1
fi
DISPLAY=:$display QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 dbus-run-session -- "$@"
