#!/bin/sh
# Remakes the seeds of the fuzz corpora: small fixtures that gputils made,
# texts written here, and the files seeds.cpp writes with the tests' own COD
# and COFF writers. Inputs that once failed sit beside them as crash-* or
# slow-* files and are never remade.
set -e
cd "$(dirname "$0")"
fx=../../fixtures
for t in hexfile coff watch_cod watch_coff watch_expr devicedb devtext inifile zuvcopts \
         linkframes disasm fastfc coddump fwarchive hexcomment qelstart wiztemplate \
         calibration; do
    mkdir -p "$t"
    rm -f "$t"/seed-*
done

cp $fx/hex/prog14.hex $fx/hex/prog18.hex $fx/hex/prog14.inhx8m.hex hexfile/
for f in hexfile/prog*; do mv "$f" "hexfile/seed-${f#hexfile/}"; done
printf ';SWITCH_CODE_START=0x1F00\r\n;SWITCH_CODE_LENGTH=$100\r\n:020000040000FA\r\n:0400000001020300F6\r\n:00000001FF\r\n;serial 42\r\n' \
    > hexfile/seed-comments.hex

cp $fx/coff/p14.cof coff/seed-p14.cof
cp $fx/coff/p18main.o coff/seed-p18main.o
cp $fx/coffdump/p18dump.cof coff/seed-p18dump.cof

cp $fx/watch/p14.cod watch_cod/seed-p14.cod
cp $fx/coddump/p14.cod coddump/seed-p14.cod
cp $fx/coddump/p18.cod coddump/seed-p18.cod
cp $fx/watch/p14r.cof watch_coff/seed-p14r.cof
cp $fx/watch/p18r.cof watch_coff/seed-p18r.cof

printf '\0\310total\nc8 + s8 * w\npts[1].y = 3\npp->x\nname\nTWICE(f)\nLOOP\n(colors)1\n' \
    > watch_expr/seed-watches
printf '\3\100#define SUM(a,b) ((a)+(b))\nSUM(o.inner.x, *wp)\n#define S "str"\nsizeof(pt) ? m[1][2] : -1\n' \
    > watch_expr/seed-macros

printf '%s\n' 'device = PIC12F675' 'Family = 14 Bit' 'Program (words) = 1024' \
    'Data EE (bytes) = 128' 'MPLAB ID = 2675' 'Ports = A:3F' 'RAM = 20-5F' \
    'Fuse = NOWDT 0008 0000' 'Interrupts = 1 2' 'Changed = 2026-12-01 12:00:00' \
    'Created = 1990-01-01' '' 'icd = @ICDA 16F87X' 'Start Address = 1F00' 'Size = 0100' \
    'RAM = 0070 01EB' 'Read = 0000 01 Read ICD' 'Forced Fuses = NOWDT' 'Image = 01 02 03' \
    > devtext/seed-devices.txt

printf '[Settings]\r\nName = "quoted value"\r\nCount=$1F\r\nFlag=1\r\n; a comment\r\n[Ports]\r\nCOM1=/dev/ttyS0\r\nNeg=-2147483648\r\n' \
    > inifile/seed-settings.ini

printf '+FM +D +EA I="/usr/include;/opt"\0+P5\n-T\n@\n@resp\nBUILD=prog.bld\n+Y=9\nmain.c\n' \
    > zuvcopts/seed-options

# Mode 0 (debugger words), 1 (24-bit words), 2 (a 14-bit image), 3 and 4 (HEX).
printf '\0\203\022\010\000\377\060\154\360\000\357\003\360' > disasm/seed-words
printf '\1\000\000\004\200\000\002\150\000\000' > disasm/seed-24bit
printf '\102\212\001\050\040\203\022\010\000' > disasm/seed-image14
{ printf '\3'; cat $fx/hexdasm/p14pages.hex; } > disasm/seed-hex14
{ printf '\4'; cat $fx/hexdasm/p18prog.hex; } > disasm/seed-hex18

printf '\0MPASM listing\nline two\nmovlw 1\ncommon\0MPASM listing\nline 2\nMOVLW 1\ncommon\nnew\n' \
    > fastfc/seed-listings
printf '\37ZUV 1\n0004: 3001 MOVLW 01\n0005: 00A0 MOVWF 20\0ZUV 2\n0004: 3002 MOVLW 02\n0005: 00A1 MOVWF 21\n' \
    > fastfc/seed-masked

# Firmware archives by GNU tar in its three formats: a firmware image with
# its header, a text member, a folder and a link, one block a record; a
# sparse member (no larger than its archive, else it is no member) and a
# long name; extended headers with a sparse member too.
fw=$(mktemp -d)
trap 'rm -rf "$fw"' EXIT
printf ';ZUV firmware\r\n;$\r\n;FIRMWARE_TYPES=0x60,0x61\r\n;TARGET_TYPES=3\r\n;FIRMWARE_MAJOR=0x02\r\n;FIRMWARE_MINOR=0x1A\r\n:0400000001020300F6\r\n:00000001FF\r\n' \
    > "$fw/ZUV40.HEX"
printf 'notes\n' > "$fw/notes.txt"
mkdir "$fw/sub"
printf ':00000001FF\r\n' > "$fw/sub/old.hex"
ln -s ZUV40.HEX "$fw/link.hex"
long=$(printf 'long%.0s' $(seq 30)).hex
printf ':00000001FF\r\n' > "$fw/$long"
truncate -s 8192 "$fw/sparse.hex"
printf ':00000001FF\r\n' | dd of="$fw/sparse.hex" bs=1 seek=4096 conv=notrunc status=none
opts='--owner=0 --group=0 --numeric-owner --mtime=2020-01-01'
tar -C "$fw" $opts -b 1 --format=ustar -cf fwarchive/seed-ustar.fw ZUV40.HEX notes.txt sub link.hex
tar -C "$fw" $opts --format=gnu --sparse -cf fwarchive/seed-gnu.fw sparse.hex "$long"
tar -C "$fw" $opts --format=pax --sparse --sparse-version=1.0 --pax-option=delete=atime,delete=ctime \
    -cf fwarchive/seed-pax.fw ZUV40.HEX sparse.hex

# The hex file, the counter or list file, the value burnt: each part ends
# at a zero byte.
printf ';Notice\r\n;$\r\n;FIRMWARE_TYPES=0x20,0x40\r\n;TARGET_TYPES=0x3\r\n;FIRMWARE_MAJOR=0x01\r\n;FIRMWARE_MINOR=x0F\r\n\r\n;PIC16F877\r\n;BURNTIME 0x2100,0x2103 BINARY EEPROM NEXT="99" PROMPT="Unit number" LOG=burn.log\r\n:00000001FF\r\n\000\000120' \
    > hexcomment/seed-next
printf ';$\r\n\r\n;BURNTIME 0x00,0x07 STRING NEXTFILE=count.txt PROMPT="Serial = please"\r\n:00000001FF\r\n\00041\r\nkept\r\n\0' \
    > hexcomment/seed-nextfile
printf ';$\r\n\r\n;BURNTIME 0x10,0x11 STRING LISTFILE=list.txt\r\n\0A1\r\nB2\r\n\0A1' \
    > hexcomment/seed-listfile

# Family, CAN kind, A/D byte and device ID (2 bytes), the key, the template.
printf '\3\2\6\304\1ADCS\n//!ADCS\r\n#define X \\\\18\\\\!ECAN\r\nsetup_adc(ADC_CLOCK_DIV_2); \\\\>05 // two\r\nids \\\\(452,4580)\r\nnot \\\\!(877) \\\\<10\r\n//!ADCCLKC0:6-7\r\nclock\r\n' \
    > wiztemplate/seed-markers
printf '\1\0\0\0\0T\n//!T\nx \\\\(12\ny) \\\\!(1)\nz \\\\>\n' > wiztemplate/seed-damaged

printf '%s\n' +DEBUG main.c PRINTLINES=42 /home/x/.cache/notes.txt project.PJT -TOOLBAR +debuglog \
    > qelstart/seed-params

# Read-back files of windowed parts: a 12-bit part low byte first, a
# PIC14000's constants as RETLW words, a record that ends early.
printf ':0203FE005A0C97\r\n:00000001FF\r\n' > calibration/seed-12bit.hex
printf ':081F80007F34403400340034B7\r\n:081F88007E34C03400340034F8\r\n:081FA000A00F0000120000001E\r\n:00000001FF\r\n' \
    > calibration/seed-14000.hex
printf ':0407FE00803434\r\n' > calibration/seed-short.hex

seeds=$(mktemp)
trap 'rm -f "$seeds"; rm -rf "$fw"' EXIT
g++ -std=c++20 -I../../.. -o "$seeds" seeds.cpp
"$seeds" .
