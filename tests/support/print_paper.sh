#!/usr/bin/env bash
# The paper a user chooses comes back: in the built IDE, started fresh
# under a window manager with no printer listed, File > Printer Setup takes
# A5 turned on its side, and the next print (Ctrl+P, Ok, Print) is a PDF
# of A5 landscape pages holding every line; quit and started again, the
# print is on that paper again, and Printer Setup shows it.
# Usage: print_paper.sh <the build's install base>
# Run it on a display of its own (tests/support/xdisplay.sh); it starts
# openbox there.
built=$(cd "$1" && pwd)
support=$(cd "$(dirname "$0")" && pwd)
xsession_name=print_paper
. "$support/xsession.sh"
app="ZUV C"

base=$work/base
qel_base "$base" "$built"
ini=$base/zorvu/qel.ini
src=$work/project
mkdir -p "$src"
lines=60
for i in $(seq 1 "$lines"); do printf 'line%04d text\r\n' "$i"; done >"$src/blink.c"
pdf=$HOME/blink.pdf

start_qel() {
  "$base/ide/qel" "$src/blink.c" >>"$work/out.txt" 2>&1 &
  pid=$!
  w=$(visible_window '^QEL C Compiler IDE')
  [ -n "$w" ] || { cat "$work/out.txt" >&2; fail "no main window appeared"; }
  atspi --timeout 60 wait "$app" "page tab" '^blink\.c$' >/dev/null || fail "blink.c is not open"
}

# File > Printer Setup, by its keys as a user goes there.
printer_setup() {
  xdotool windowactivate --sync "$w" key alt+f
  atspi --timeout 60 wait "$app" "menu item" 'Printer Setup' >/dev/null || fail "no File menu"
  xdotool key r
  atspi --timeout 60 wait "$app" dialog '^Printer Setup$' >/dev/null || fail "no Printer Setup"
}

# Ctrl+P, Ok in Print File, and Print in the print dialog, into $pdf.
print_pdf() {
  rm -f "$pdf"
  xdotool windowactivate --sync "$w" key ctrl+p
  atspi --timeout 60 wait "$app" dialog '^Print File$' >/dev/null || fail "no Print File dialog"
  xdotool key Return
  atspi --timeout 60 wait "$app" dialog '^Print$' >/dev/null || fail "Ok did not ask where to print"
  offered=$(atspi --timeout 60 text "$app" text '\.pdf$') || fail "no output file offered"
  [ "$offered" = "$pdf" ] || fail "the print offers $offered"
  xdotool key Return
  atspi --timeout 120 gone "$app" dialog '^Print File$' >/dev/null || fail "Print File stays open"
  [ -s "$pdf" ] || fail "nothing printed: $(cat "$work/out.txt")"
}

# Every page of $pdf is A5 landscape (595 x 420 points), and the lines are
# all there.
expect_a5_landscape() {
  local sizes
  sizes=$(pdfinfo -f 1 -l 999 "$pdf" | sed -n 's/^Page *[0-9]* size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1 \2/p' |
    awk '{ printf "%.0fx%.0f\n", $1, $2 }' | sort -u)
  [ "$sizes" = "595x420" ] || fail "$1: the pages are ${sizes//$'\n'/ and } points, not A5 landscape (595x420)"
  local seen
  seen=$(pdftotext "$pdf" - | grep -c '^line[0-9]\{4\} text$')
  [ "$seen" -eq "$lines" ] || fail "$1: $seen of $lines lines printed"
}

start_qel
printer_setup
# The paper's box, not the main window's chip family.
papers='^(A[0-9]|B[0-9]|Letter|Legal|Executive)'
paper=$(atspi --timeout 60 text "$app" "combo box" "$papers") || fail "no paper offered"
[ "$paper" = "A4" ] || [ "$paper" = "Letter" ] || fail "a new user's paper is $paper"
xdotool type A5
atspi --timeout 60 text "$app" "combo box" '^A5$' >/dev/null || fail "A5 could not be chosen"
click_control "$app" "radio button" '^Landscape$'
xdotool key Return
atspi --timeout 60 gone "$app" dialog '^Printer Setup$' >/dev/null || fail "Printer Setup stays open"
print_pdf
expect_a5_landscape "the print after Printer Setup"
xdotool windowactivate --sync "$w" key alt+F4
program_ends "Alt+F4"
[ "$(get printer paper_size)" = "A5" ] || fail "qel.ini keeps paper_size=$(get printer paper_size)"

# The next run prints on the paper chosen, and Printer Setup shows it.
start_qel
print_pdf
expect_a5_landscape "the first print of the next run"
printer_setup
atspi --timeout 60 text "$app" "combo box" '^A5$' >/dev/null ||
  fail "Printer Setup shows $(atspi --timeout 5 text "$app" "combo box" "$papers")"
xdotool key Escape
atspi --timeout 60 gone "$app" dialog '^Printer Setup$' >/dev/null || fail "Printer Setup stays open"
xdotool windowactivate --sync "$w" key alt+F4
program_ends "Alt+F4"
echo "print_paper: the paper chosen comes back"
