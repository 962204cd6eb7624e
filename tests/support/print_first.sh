#!/usr/bin/env bash
# The built IDE's first print, as a new user with no printer listed meets it:
# started fresh under a window manager, File > Print (Ctrl+P) and Ok ask
# where the PDF goes (the print dialog, offering a file in the home folder
# named after the source), and the file taken holds every line of the
# source on pages of the paper the dialog printed on, each with its page
# number, nothing off the paper. The next Ctrl+P and Ok offer that file
# again, and the print dialog asks before it replaces it: No keeps it.
# Usage: print_first.sh <the build's install base>
# Run it on a display of its own (tests/support/xdisplay.sh); it starts
# openbox there.
built=$(cd "$1" && pwd)
support=$(cd "$(dirname "$0")" && pwd)
xsession_name=print_first
. "$support/xsession.sh"
app="ZUV C"

base=$work/base
mkdir -p "$base/ide" "$base/zorvu"
cp "$built"/ide/* "$base/ide/"
cp "$built"/zorvu/* "$base/zorvu/"
for d in "$built"/*; do [ -e "$base/$(basename "$d")" ] || ln -s "$d" "$base/"; done
src=$work/project
mkdir -p "$src"
lines=197
for i in $(seq 1 "$lines"); do printf 'line%04d text\r\n' "$i"; done >"$src/blink.c"
pdf=$HOME/blink.pdf

"$base/ide/qel" "$src/blink.c" >"$work/out.txt" 2>&1 &
pid=$!
w=$(visible_window '^QEL C Compiler IDE')
[ -n "$w" ] || { cat "$work/out.txt" >&2; fail "no main window appeared"; }
atspi --timeout 60 wait "$app" "page tab" '^blink\.c$' >/dev/null || fail "blink.c is not open"

# Ctrl+P, then Ok (the default button) in Print File; the print dialog
# shows. Its output file field is found by what it holds.
print_dialog() {
  xdotool windowactivate --sync "$w" key ctrl+p
  atspi --timeout 60 wait "$app" dialog '^Print File$' >/dev/null || fail "no Print File dialog"
  xdotool key Return
  atspi --timeout 60 wait "$app" dialog '^Print$' >/dev/null ||
    fail "Ok did not ask where to print: $(cat "$work/out.txt")"
  offered=$(atspi --timeout 60 text "$app" text '\.pdf$') || fail "no output file offered"
}

# The user takes the file offered (Return: Print).
print_dialog
[ "$offered" = "$pdf" ] || fail "the first print offers $offered"
xdotool key Return
atspi --timeout 120 gone "$app" dialog '^Print File$' >/dev/null || fail "Print File stays open"
[ -s "$pdf" ] || fail "nothing printed: $(cat "$work/out.txt")"

# Every line on a page of the paper, with its page number, all words on it.
python3 - "$pdf" "$lines" <<'PY' || fail "the PDF does not hold the document whole"
import re, subprocess, sys
pdf, lines = sys.argv[1], int(sys.argv[2])
xml = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True, check=True).stdout
pages = re.findall(r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>', xml, re.S)
seen, bad = set(), []
for number, (w, h, body) in enumerate(pages, 1):
    words = re.findall(r'xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<', body)
    text = " ".join(t for *_, t in words)
    if f"Page {number} of {len(pages)}" not in text:
        bad.append(f"page {number} has no page number")
    for x0, y0, x1, y1, t in words:
        if float(x0) < -0.5 or float(y0) < -0.5 or float(x1) > float(w) + 1 or float(y1) > float(h) + 0.5:
            bad.append(f"{t!r} off page {number}")
        m = re.fullmatch(r"line(\d{4})", t)
        if m:
            seen.add(int(m.group(1)))
missing = sorted(set(range(1, lines + 1)) - seen)
if missing:
    bad.append(f"lines lost: {missing[:5]}... ({len(missing)})")
print("\n".join(bad[:10]), file=sys.stderr)
sys.exit(1 if bad else 0)
PY

# The next print offers the same file; replacing it is asked first.
before=$(md5sum <"$pdf")
print_dialog
[ "$offered" = "$pdf" ] || fail "the next print offers $offered"
xdotool key Return
atspi --timeout 60 wait "$app" label 'already exists' >/dev/null ||
  fail "the file was not asked about before it is replaced"
click_control "$app" "push button" '^No$'
atspi --timeout 60 wait "$app" dialog '^Print$' >/dev/null || fail "No left the print dialog"
xdotool key Escape
atspi --timeout 60 gone "$app" dialog '^Print$' >/dev/null || fail "the print dialog stays"
xdotool key Escape
atspi --timeout 60 gone "$app" dialog '^Print File$' >/dev/null || fail "Print File stays open"
[ "$(md5sum <"$pdf")" = "$before" ] || fail "the file was replaced unasked"

if grep -E "QPainter::begin|printer is active" "$work/out.txt" >&2; then fail "the printer balked"; fi
xdotool windowactivate --sync "$w" key alt+F4
program_ends "Alt+F4"
echo "print_first: the first print and the next hold"
