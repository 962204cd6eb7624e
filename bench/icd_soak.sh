#!/usr/bin/env bash
# A production line's soak of icd: RUNS consecutive `icd +U -T<file> +L`
# downloads of a hex file that burns a serial number (a NEXT counter and a
# burn log) into the simulated ICD's PIC16F877A, one ICD state for them
# all, each followed by `icd +U /RA<file>` to read the chip back. It stops at
# the first failure and says which; at the end it checks that every chip
# got its own ID, that the burn log names each once, and that the counter
# moved on by RUNS, and prints the time per chip.
#
#   bench/icd_soak.sh [BASE [RUNS]]
#
# BASE is an install base (default build/base, as scripts/run builds it);
# RUNS defaults to 100. Needs srec_cat (srecord) for the read-backs.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
base="$(cd "${1:-$repo/build/base}" && pwd)"
runs="${2:-100}"
first=1000

for need in "$base/icd/icd" "$base/standins/libftd2xx.so" "$base/utils/devices.dat"; do
  [ -e "$need" ] || { echo "icd_soak: $need is missing; build the tool set first" >&2; exit 2; }
done
command -v srec_cat >/dev/null || { echo "icd_soak: srec_cat (srecord) is needed" >&2; exit 2; }

# An install base of its own (icd writes error.txt beside itself), its own
# per-user folders and its own simulated ICD.
work="$(mktemp -d "${TMPDIR:-/tmp}/icd_soak.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/base/icd" "$work/base/zorvu" "$work/home" "$work/run"
cp "$base/icd/icd" "$base/icd/icd.version" "$work/base/icd/"
for d in dll debuggers utils; do ln -s "$base/$d" "$work/base/$d"; done
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_STATE_HOME="$work/home/state"
export XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
export QT_QPA_PLATFORM=offscreen QEL_FTD2XX="$base/standins/libftd2xx.so"
export QEL_SIMICD_STATE="$work/simicd.state" QEL_SIMICD_TARGET=PIC16F877A
unset DISPLAY WAYLAND_DISPLAY
icd="$work/base/icd/icd"

# The test program with a two-word serial field at program address 0x100:
# each word a RETLW of one byte of the number, low byte first.
hex="$work/serial.hex"
{
  printf ';$\r\n\r\n'
  printf ';BURNTIME 0x100,0x101 BINARY NEXT="%d" LOG="burn.log"\r\n' "$first"
  cat "$repo/tests/fixtures/pic16/f877a.hex"
} >"$hex"

now() { date +%s%N; }
fail() {
  echo "icd_soak: run $1: $2" >&2
  [ -s "$work/base/icd/error.txt" ] && sed 's/^/  error.txt: /' "$work/base/icd/error.txt" >&2
  exit 1
}

download_ns=0
readback_ns=0
ids=()
for ((i = 0; i < runs; i++)); do
  start=$(now)
  rc=0
  timeout 120 "$icd" +U "-T$hex" +L >"$work/out.txt" 2>&1 || rc=$?
  [ "$rc" = 0 ] || fail "$i" "icd -T ended with $rc ($(tr '\n' ' ' <"$work/out.txt"))"
  middle=$(now)
  [ -s "$work/base/icd/error.txt" ] && fail "$i" "the download wrote error.txt"
  rm -f "$work/read.hex"
  timeout 120 "$icd" +U "/RA$work/read.hex" >"$work/out.txt" 2>&1 || rc=$?
  [ "$rc" = 0 ] || fail "$i" "icd /RA ended with $rc ($(tr '\n' ' ' <"$work/out.txt"))"
  end=$(now)
  download_ns=$((download_ns + middle - start))
  readback_ns=$((readback_ns + end - middle))
  # Hex bytes 0x200-0x203 are program words 0x100 and 0x101.
  read -r lo rl hi rh < <(srec_cat "$work/read.hex" -intel -crop 0x200 0x204 -offset -0x200 \
    -o - -binary 2>/dev/null | od -An -tx1)
  [ "$rl" = 34 ] && [ "$rh" = 34 ] || fail "$i" "the field holds no RETLW words ($lo $rl $hi $rh)"
  id=$((16#$hi * 256 + 16#$lo))
  [ "$id" = $((first + i)) ] || fail "$i" "the chip holds ID $id, not $((first + i))"
  ids+=("$id")
done

# Every chip its own ID, each once in the log, the counter RUNS further on.
distinct=$(printf '%s\n' "${ids[@]}" | sort -u | wc -l)
logged=$(grep -c 'ID value: ' "$work/burn.log" || true)
logged_distinct=$(sed -n 's/.*ID value: //p' "$work/burn.log" | tr -d '\r' | sort -u | wc -l)
counter=$(sed -n 's/.*NEXT="\([0-9]*\)".*/\1/p' "$hex")
problems=""
[ "$distinct" = "$runs" ] || problems+=" $distinct distinct IDs on the chips;"
[ "$logged" = "$runs" ] && [ "$logged_distinct" = "$runs" ] ||
  problems+=" $logged log lines with $logged_distinct distinct IDs;"
[ "$counter" = $((first + runs)) ] || problems+=" the counter is $counter;"
[ -z "$problems" ] || { echo "icd_soak: after $runs runs:$problems" >&2; exit 1; }

per() { awk -v ns="$1" -v n="$runs" 'BEGIN { printf "%.2f", ns / n / 1e9 }'; }
echo "icd_soak: $runs chips, IDs $first to $((first + runs - 1)), each on its chip and once in" \
  "the burn log; the counter is now $counter"
echo "  per chip: download (icd -T) $(per "$download_ns") s, read-back (icd /RA)" \
  "$(per "$readback_ns") s, together $(per $((download_ns + readback_ns))) s"
