#!/usr/bin/env bash
# The built icd under a window manager with a serial ICD that does not
# answer, from an install base and per-user folders of its own: the
# automatic connection fails and leaves the user in "Start Connection";
# Check COMM there (found through AT-SPI) runs the communication test and
# shows its report in a box while the dialog stays; closing the dialog then
# ends icd with exit code 0 (no connection was made).
# Usage: icd_checkcomm.sh <the build's install base>
# Run it on a display of its own (tests/support/xdisplay.sh); it starts
# openbox there.
built=$(cd "$1" && pwd)
xsession_name=icd
. "$(dirname "$0")/../support/xsession.sh"
# What the program said goes with a failure.
fail() {
  echo "icd: $*" >&2
  [ -f "$work/out.txt" ] && cat "$work/out.txt" >&2
  exit 1
}

# The failing connection and the tests take their seconds: two minutes, on a
# busy machine.
window() { visible_window "$1" 120; }

base=$work/base
icd_base "$base" "$built"
# COM1 alone (no USB device): the ICD there is silent at the speed it
# announces itself at.
export QEL_FTD2XX=$work/no-d2xx.so QEL_SERIAL_LINES=$built/standins/seriallines.so
export QEL_SERIAL_PORTS=1=icd QEL_SIMICD_BAUD_FAULT=19200:mute
export QEL_SIMICD_STATE=$work/simicd.state QEL_SIMICD_TARGET=PIC16F877A
printf '[Global Warnings]\r\nSplitFW=False\r\n[ZER-IZIVUR]\r\nPORT=COM1\r\n[Tavi-DEBUGGER]\r\nICD-KIND=0\r\n' \
  >"$base/zorvu/qel.ini"

"$base/icd/icd" >"$work/out.txt" 2>&1 &
pid=$!
dialog=$(window '^Start Connection')
[ -n "$dialog" ] || fail "no \"Start Connection\" after the failed connection"
click_control "ICD Interface Program|icd" "push button" '^Check COMM$'
report=$(window '^ICD Interface Program$')
[ -n "$report" ] || fail "Check COMM showed no report"
[ -n "$(xdotool search --onlyvisible --name '^Start Connection' 2>/dev/null)" ] ||
  fail "the dialog closed with the report"
xdotool windowactivate --sync "$report" key --clearmodifiers Return
for _ in $(seq 1 50); do
  [ -z "$(xdotool search --onlyvisible --name '^ICD Interface Program$' 2>/dev/null)" ] && break
  sleep 0.1
done
dialog=$(window '^Start Connection')
[ -n "$dialog" ] || fail "the dialog went with the report"
xdotool windowactivate --sync "$dialog" key --clearmodifiers Escape
program_ends "the dialog closed"
exit 0
