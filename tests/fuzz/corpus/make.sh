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
         wizdrivers calibration sourceformat project qelini debugprofile sfr tokens \
         compilerfiles icdparams romhex partedit_writer icdhex chipimage icdimage fwfolder fwhex \
         zuvcbuild zuvcsetup globaldefines reviewfiles newtemplates editorload findinfiles \
         mimeapps customize toolcommand wizanalog portname wizfields buildunits buildrecord; do
    mkdir -p "$t"
    rm -f "$t"/seed-*
done

cp $fx/hex/prog14.hex $fx/hex/prog18.hex $fx/hex/prog14.inhx8m.hex hexfile/
for f in hexfile/prog*; do mv "$f" "hexfile/seed-${f#hexfile/}"; done
printf ';SWITCH_CODE_START=0x1F00\r\n;SWITCH_CODE_LENGTH=$100\r\n:020000040000FA\r\n:0400000001020300F6\r\n:00000001FF\r\n;serial 42\r\n' \
    > hexfile/seed-comments.hex
printf ':06000000112233009455AB\r\n:02000600F80000\r\n:00000001FF\r\n' > hexfile/seed-words24.hex
# A record that runs past 4 GiB: its bytes there fold onto no low word.
far=':040000001122330096\r\n:02000004FFFFFC\r\n:05FFFF000044556600FE\r\n:00000001FF\r\n'
printf "$far" > hexfile/seed-past-4gib.hex
{ printf '\4'; printf "$far"; } > disasm/seed-hex-past-4gib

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
{ printf '\103'; cat $fx/hexdasm/p14pages.hex; } > disasm/seed-hex14
{ printf '\4'; cat $fx/hexdasm/p18prog.hex; } > disasm/seed-hex18
# ID locations at 0x200000, past the largest program memory.
{ printf '\4'; cat $fx/hexdasm/p18ids.hex; } > disasm/seed-hex18-ids
# Words whose bytes lie in records of any order and length: a 14-bit and a
# 12-bit image, and the same records read as a PIC18's and a 24-bit part's.
words=':03000000052806CA\r\n:0100030028D4\r\n:0100010028D6\r\n:0100050028D2\r\n:0100080005F2\r\n:00000001FF\r\n'
{ printf '\105'; printf "$words"; } > disasm/seed-words14
# A 12-bit core's words hold 12 bits.
words12=':03000000050A06E8\r\n:010003000AF2\r\n:010001000AF4\r\n:010005000AF0\r\n:0100080005F2\r\n:00000001FF\r\n'
{ printf '\3'; printf "$words12"; } > disasm/seed-words12
{ printf '\4'; printf "$words"; } > disasm/seed-words18
{ printf '\4:06000000112233009455AB\r\n:02000600F80000\r\n:00000001FF\r\n'; } \
    > disasm/seed-words24
# Sound 24-bit programs: words far into the image, and gputils' words
# past it (a 24-bit part's program memory at 0x10000 in the file).
{ printf '\4:081000000102030004050600D3\r\n:00000001FF\r\n'; } > disasm/seed-words24-far
{ printf '\4'; cat $fx/icdhex/icd24.hex; } > disasm/seed-hex24
# Words with bits beyond their core's, which icd refuses: read neither way.
printf '\103:0200000005FFFA\r\n:00000001FF\r\n' > disasm/seed-wide14
printf '\3:020000000510E9\r\n:00000001FF\r\n' > disasm/seed-wide12

printf '\0MPASM listing\nline two\nmovlw 1\ncommon\0MPASM listing\nline 2\nMOVLW 1\ncommon\nnew\n' \
    > fastfc/seed-listings
printf '\37ZUV 1\n0004: 3001 MOVLW 01\n0005: 00A0 MOVWF 20\0ZUV 2\n0004: 3002 MOVLW 02\n0005: 00A1 MOVWF 21\n' \
    > fastfc/seed-masked

# Options 0x7FF: every formatter option on (upper-case keywords, blank
# lines, splits, trailing braces and every blank); 0x0E0 and the syntax
# editor with tab size 4: the usual blanks, braces on lines of their own.
{ printf '\377\007'; cat $fx/formatter/tricky.c; } > sourceformat/seed-tricky
{ printf '\340\071'; cat $fx/formatter/blink.c; } > sourceformat/seed-blink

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

# Pin masks of ports A and B, the checked drivers, then drivers.dat.
{ printf '\77\361\377\3\1'; cat ../../../data/utils/drivers.dat; } > wizdrivers/seed-catalogue
printf '\17\0\37\0\0a.c|a();|A|4NSX,1NFY,1NSZ,9A0BAD,1A\r\nb.c|b();|2SDD,2SCC\r\n|\r\nc.c\r\n' \
    > wizdrivers/seed-kinds
# Drivers short of a pin: one the part lacks (B1), an analog one; the
# LED after them takes the pin they leave.
printf '\17\1\377\0\0k.c|k();|K|1A0COL,1B1ROW\r\np.c|p();|P|1NSEN,4NSAN\r\nl.c|l();|L|1NSLED\r\n' \
    > wizdrivers/seed-shortfall
# Over A0 and port C, a driver short of nine free pins, then one that takes
# A0 and falls short of nine too: the first fits once the second is out.
# Two potentiometers over port C's A/D inputs C0 and C1, and a third short.
printf '\1\0\3\0\0a.c|a();|A|1NSa,1NSb,1NSc,1NSd,1NSe,1NSf,1NSg,1NSh,1NSi\r\nb.c|b();|B|1A0F,1NSp,1NSq,1NSr,1NSs,1NSt,1NSu,1NSv,1NSw,1NSx\r\n' \
    > wizdrivers/seed-readmitted
printf '\0\0\7\3\1p.c|p();|P|4NSP1\r\nq.c|q();|Q|4NSP2\r\nr.c|r();|R|4NSP3\r\n' \
    > wizdrivers/seed-analog-inputs
# Over port C, C1 named by the user and the bus on C3 and C4: the LEDs take
# C0 and C2, no pin with a job.
printf '\0\0\3\0\2l.c|l();|L|1NSLED,1NSLED2\r\ne.c|e();|E|2SDE_SDA,2SCE_SCL\r\n' \
    > wizdrivers/seed-named-and-bus

printf '%s\n' +DEBUG main.c PRINTLINES=42 /home/x/.cache/notes.txt project.PJT -TOOLBAR +debuglog \
    > qelstart/seed-params

# Read-back files of windowed parts: a 12-bit part low byte first, a
# PIC14000's constants as RETLW words, a record that ends early.
printf ':0203FE005A0C97\r\n:00000001FF\r\n' > calibration/seed-12bit.hex
printf ':081F80007F34403400340034B7\r\n:081F88007E34C03400340034F8\r\n:081FA000A00F0000120000001E\r\n:00000001FF\r\n' \
    > calibration/seed-14000.hex
printf ':0407FE00803434\r\n' > calibration/seed-short.hex
# A word's bytes in two records in descending order, a record that begins
# in the word before the window's, and a window word's high byte alone.
printf ':0103FF000CF1\r\n:0103FE005AA4\r\n:0307FD00FF803446\r\n:00000001FF\r\n' \
    > calibration/seed-split.hex
printf ':0107FF0034C5\r\n:00000001FF\r\n' > calibration/seed-high-byte.hex

# A project with units, documentation, opened pages and include folders,
# and one whose unit count is damaged.
printf '[Target Data]\r\nFileList=prog.c\r\nOptionString=+FM +D\r\n[Units]\r\nCount=3\r\nLink=1\r\n1=prog.c (main)\r\n2=motor.c\r\n3=lib.o (#import)\r\n[Documentation]\r\nCount=2\r\n1=notes.txt\r\n1T=Notes\r\n1E=\r\n1W=0\r\n2=sheet.pdf\r\n2T=Data sheet\r\n2E=evince\r\n2W=2\r\n[Opened Files]\r\n1=prog.c\r\n2=motor.h\r\n3=\r\n[Directories]\r\nInclude=/usr/include;inc\r\n' \
    > project/seed-units.pjt
printf '[Target Data]\r\nFileList=prog.c\r\n[Units]\r\nCount=2147483647\r\nLink=0\r\n1=prog.c (main)\r\n2=motor.c\r\n[Documentation]\r\nCount=-3\r\n' \
    > project/seed-huge-count.pjt

# qel.ini with the window's place, recalled pages, a project list, the
# Output window on a tab host page, the Debug window and a debug window side
# by side in the right panel, another floating, one in a conjoin host.
printf '[qelform]\r\ntop=10\r\nleft=20\r\nheight=600\r\nwidth=800\r\nsize=0\r\n[editoptions]\r\nrecall=1\r\norderfiles=1\r\n[openfiles]\r\ncount=2\r\nf1=prog.c\r\nf2=notes.txt\r\nprojectfile=prog\r\ncurrentfile=prog.c\r\n[default]\r\nincludes=inc;/usr/include\r\ndir=.\r\n[compiler]\r\nindex=1\r\n[ProjectList]\r\nCount=2\r\n1=prog.pjt\r\n2=other.pjt\r\n[OutputForm]\r\nDocked=1\r\nDock Host=TPageControl\r\nDock Host Tag=1\r\nDock Tab Host Tag=1\r\nDock Host Height=150\r\nDock Host Width=800\r\nDock Host Top=400\r\nDock Host Left=0\r\nDock Host Visible=1\r\nHeight=150\r\nWidth=800\r\nTop=0\r\nLeft=0\r\nVisible=1\r\n[fqeldebug]\r\nDocked=1\r\nDock Host=TPanel\r\nDock Host Tag=2\r\nHeight=300\r\nWidth=200\r\nTop=0\r\nLeft=0\r\nVisible=1\r\nOrientation=1\r\n[TDebugForm0]\r\nDocked=1\r\nDock Host=TPanel\r\nDock Host Tag=2\r\nVisible=1\r\n[TDebugForm1]\r\nDocked=0\r\nDock Host=0\r\nTop=50\r\nLeft=60\r\nHeight=100\r\nWidth=200\r\nVisible=1\r\n[TDebugForm2]\r\nDocked=1\r\nDock Host=TConjoinDockHost\r\nDock Host Tag=1\r\nDock Host Left=100\r\nDock Host Top=100\r\nDock Host Width=300\r\nDock Host Height=200\r\nDock Host Visible=1\r\n[Dock Sites]\r\nLeft Width=0\r\nBottom Height=150\r\nRight Width=200\r\nRight Data=51445A540101022C01000001020096000000096671656C646562756700960000000B544465627567466F726D30\r\n' \
    > qelini/seed-layout.ini

# Every number the IDE reads from qel.ini, off what its control offers: the
# Debug Configure rows stand before the first section.
printf '%s\r\n' 'MONITOR_FONT_SIZE=0' '[printer]' 'margin_left=nan' 'margin_right=inf' \
    'margin_top=1e300' 'margin_bottom=-1' 'margin_header=99.5' 'margin_footer=0.25' \
    'pagenum_style=7' 'pagenum_align=-1' 'header_align=3' 'footer_align=2' '[fileformats]' \
    'forcecoff=0' 'debug=9' 'error=-1' 'object=3' 'list=4' 'stayupne=99' 'stayupoe=2' \
    '[editoptions]' 'clrspeed=9' 'lmarginwidth=2147483647' '[colors]' 'fgComments=-1' \
    'bgFont=16777216' '[font]' 'size=0' '[datasheets]' 'runmode=7' '[encrypt]' 'seed=256' \
    '[compilestatus]' 'width=100000' 'top=1000000000' 'left=-1000000000' '[qelform]' \
    'width=100000' 'height=100000' 'top=1000000000' 'left=-1' 'size=7' '[compiler]' 'index=99' \
    > qelini/seed-numbers.ini

# A debug profile: watches, breakpoints, the windows' options, the snapshot.
printf '[qeldebug]\r\nwatchcol0=90\r\n[debugwatch]\r\ncount=3\r\ne1=counter\r\ne2=pt.x + 1\r\ne3=buf[2]\r\n[debugbreak]\r\ncount=2\r\nf1=prog.c\r\nl1=12\r\nf2=prog.lst\r\nl2=40\r\n[debugram]\r\nautoread=0\r\n[debugeedata]\r\nautoread=1\r\n[debugexpr]\r\nexpr=a*2\r\nsideeffects=1\r\n[debugperif]\r\nselected=Timer 1\r\n[snapshot]\r\nwhere=2\r\nfilename=log.txt\r\nstatus=1\r\nram=1\r\nramstart=$20\r\nramend=$7F\r\n' \
    > debugprofile/seed-profile.dbg
printf '[debugwatch]\r\ncount=2147483647\r\ne1=x\r\n[debugbreak]\r\ncount=99999999\r\nf1=prog.c\r\nl1=3\r\n[snapshot]\r\nwhere=9\r\n' \
    > debugprofile/seed-huge-counts.dbg

# A key byte and "TIMER1", the feature bits, a RAM size, then sfr.txt.
printf '\006TIMER1\377\000\002# peripherals\nTIMER0\n:TMR0,01,FF\n\nTIMER1\n:T1CON,10,3F\n:TMR1L,0E,FF (ADC)\n:TMR1H,0F,FF\n!Prescale,T1CON.4:2\n0:1:1\n1:1:2\n2:1:4\n3:1:8\n!Clock,T1CON.1,T1CON.3 (!18F)\n0:internal\n!Count,TMR1L.0:8,TMR1H.0:8\n#end\n' \
    > sfr/seed-timer1

# tokens.txt (its length first), a mode byte, then a source with comments,
# strings and brackets.
printf '\016\000UINT8\r\nBOOLEAN\000/* head\r\n   comment */\r\n#include <pic.h>\r\nint1 f(UINT8 a) { return a ? "/*" : \x27x\x27; } // end\r\nx = a /* in */ + b;\r\n' \
    > tokens/seed-source
# Comment marks inside strings and strings inside comments, one left open.
printf '\016\000\016 t t*\007"/* /t/ t/**/*\007"/* *//* t' > tokens/seed-ranges-in-a-string

# The .err (its length first), the .sym (its length first), the .osym.
printf '\127\000*** Error 12 "prog.c" Line 7(5,9): Undefined identifier\r\n      1 Errors,  0 Warnings.\r\n\146\000Project Files:\r\n    prog.c\r\n    prog.h\r\n    lib.o (link)\r\n\r\nOutput Files:\r\n    Files:       prog.hex\r\n\r\nProject Files:\r\n    unit.c\r\n' \
    > compilerfiles/seed-error
printf '\051\000Build failed - Try Ferix\r\n>>> Warning 2\r\n\047\000Imported Files:\r\n    motor\r\n    lib\r\n\r\nProject Files:\r\n' \
    > compilerfiles/seed-try

printf '%s\n' -Tprog.hex /RAread.hex /rdee.hex +debuglog +S +SERIALCHECK3 +u \
    > icdparams/seed-params
# Blanks alone after an option's letters, and a name given apart after blanks.
printf '/RA\n \n-T\n\t lead.hex\n/rd\n\n' > icdparams/seed-blanks
# A name given apart that begins with a blank, where that file is there.
printf -- '-T\n a.hex\n/RD\n\ta.hex' > icdparams/seed-blank-led-there

# A setting, then the listed USB devices (index, description): two ICDs
# whose names begin alike, and COM ports past what an int holds or written
# with a colon.
printf '%s\n' 'ZUV Umbo401' '0 ZUV Umbo' '1 ZUV Umbo40' '40 ZUV Umbo' > portname/seed-two-icds
printf '%s\n' 'Umbo4013' '0 ZUV Umbo40' '13 ZUV Umbo40' '2 ZUV VORKA' > portname/seed-short-names
printf 'COM4294967299\n' > portname/seed-com-wraps
printf 'com0003\n0 ZUV Umbo40\n' > portname/seed-com-zeros
printf 'COM1:\n' > portname/seed-com-colon

cp ../../fixtures/rom/rom14.hex ../../fixtures/rom/types.hex romhex/
mv romhex/rom14.hex romhex/seed-rom14.hex
mv romhex/types.hex romhex/seed-types.hex
# A word's bytes in descending order, a high byte alone, a low byte alone.
printf ':0100010028D6\r\n:0100000005FA\r\n:0100030028D4\r\n:0100080005F2\r\n:00000001FF\r\n' \
    > romhex/seed-words.hex
# Bits 14-15 of a 14-bit program word, which icd refuses.
printf ':020000000528D1\r\n:0100030040BC\r\n:00000001FF\r\n' > romhex/seed-wide.hex

seeds=$(mktemp)
trap 'rm -f "$seeds"; rm -rf "$fw"' EXIT
g++ -std=c++20 -I../../.. -o "$seeds" seeds.cpp
"$seeds" .
cp devicedb/seed-devices.dat partedit_writer/seed-devices.dat

# The ICD executives: a control head (packing, first word, length in 16s)
# before the gpasm-made files.
{ printf '\000\037\000\040'; cat $fx/icdhex/icd14.hex; } > icdhex/seed-icd14
{ printf '\001\200\000\002'; cat $fx/icdhex/icd24.hex; } > icdhex/seed-icd24

# The chip image of a download: a head (part 0-3: PIC16F877A, PIC10F200,
# PIC18F452, DSPIC30F2010; the way in 0-2: HEX loader, LoadHexFile, COFF)
# before gpasm-made files and the cases that must be refused.
{ printf '\000\000'; cat $fx/pic16/f877a.hex; } > chipimage/seed-f877a-hex
{ printf '\000\002'; cat $fx/pic16/f877a.cof; } > chipimage/seed-f877a-cof
{ printf '\002\001'; cat $fx/pic18/f452.hex; } > chipimage/seed-f452-hex
{ printf '\000\001:020000000528D1\r\n:0000000000\r\n:02002000341298\r\n:00000001FF\r\n'; } \
    > chipimage/seed-empty-record
{ printf '\000\000:020000000528D1\r\n:024100000100BC\r\n:00000001FF\r\n'; } \
    > chipimage/seed-beyond
{ printf '\003\000:020000041234B4\r\n:0400000001020300F6\r\n:00000001FF\r\n'; } \
    > chipimage/seed-dspic-far
{ printf '\001\001:020000000A0AEA\r\n:02040000FF0FEC\r\n:021FFE00EA0FE8\r\n:00000001FF\r\n'; } \
    > chipimage/seed-f10f200-outside
# A 12-bit record past what the chip model files, which it drops.
{ printf '\001\000:020000000A0AEA\r\n:02150000FF0FDB\r\n:021FFE00EA0FE8\r\n:00000001FF\r\n'; } \
    > chipimage/seed-f10f200-dropped

# icd's judgement against the driver's load: a head (part 0-3 as above; even
# a hex file, odd a COFF file) before gpasm-made files, a dsPIC word split
# over two records, part of a dsPIC word, a 14-bit configuration word given
# a byte at a time, a 14-bit EEPROM record that begins with a high byte and
# a 12-bit configuration word's high byte alone.
{ printf '\000\000'; cat $fx/pic16/f877a.hex; } > icdimage/seed-f877a-hex
{ printf '\000\001'; cat $fx/pic16/f877a.cof; } > icdimage/seed-f877a-cof
{ printf '\000\000'; cat $fx/pic16/f675.hex; } > icdimage/seed-f675-hex
{ printf '\002\000'; cat $fx/pic18/f452.hex; } > icdimage/seed-f452-hex
{ printf '\003\000:06000000112233009455AB\r\n:02000600F80000\r\n:00000001FF\r\n'; } \
    > icdimage/seed-dspic-split-word
{ printf '\003\000:020000000528D1\r\n:00000001FF\r\n'; } > icdimage/seed-dspic-part-word
{ printf '\000\000:020000000528D1\r\n:01400E00723F\r\n:01400F003F71\r\n:00000001FF\r\n'; } \
    > icdimage/seed-f877a-config-bytes
{ printf '\000\000:020000000528D1\r\n:0242010000AB10\r\n:00000001FF\r\n'; } \
    > icdimage/seed-f877a-eeprom-odd
{ printf '\001\000:020000000A0AEA\r\n:011FFF000FD2\r\n:00000001FF\r\n'; } \
    > icdimage/seed-f10f200-config-high
# A word's bytes in descending order; a 24-bit word's fourth byte as the
# only program, beside a configuration word; a PIC18's configuration in
# COFF sections of data for program memory.
{ printf '\000\000:0100010028D6\r\n:0100000005FA\r\n:00000001FF\r\n'; } \
    > icdimage/seed-f877a-descending
{ printf '\002\000:0100010028D6\r\n:0100000005FA\r\n:00000001FF\r\n'; } \
    > icdimage/seed-f452-descending
{ printf '\003\000:0100030000FC\r\n:0200000401F009\r\n:040000000FC300002A\r\n:00000001FF\r\n'; } \
    > icdimage/seed-dspic-fourth-byte
{ printf '\000\001'; cat $fx/pic18/f4520_linked.cof; } > icdimage/seed-f4520-cof
# A program to the last word with the IDs after it (gputils), one record
# from the last word into the IDs, and program words wider than the core's.
{ printf '\000\000'; cat $fx/pic16/f877a_full.hex; } > icdimage/seed-f877a-full-hex
{ printf '\000\001'; cat $fx/pic16/f877a_full.cof; } > icdimage/seed-f877a-full-cof
{ printf '\000\000:0600000001284230022835\r\n:0A3FFE0099340100020003000400E2\r\n'
  printf ':00000001FF\r\n'; } > icdimage/seed-f877a-last-word-ids
{ printf '\000\000:020000001240AC\r\n:00000001FF\r\n'; } > icdimage/seed-f877a-wide-word
{ printf '\001\000:04000000120A34109C\r\n:00000001FF\r\n'; } > icdimage/seed-f10f200-wide-word
# Records at 0 (2 bytes) and at 3 (1 byte): the byte between them is no
# record's and stays erased; a word over two records.
half=':020000000528D1\r\n:0100030028D4\r\n:00000001FF\r\n'
{ printf '\000\000'; printf "$half"; } > icdimage/seed-f877a-high-byte-alone
{ printf '\002\000'; printf "$half"; } > icdimage/seed-f452-high-byte-alone
{ printf '\001\000:020000000A0AEA\r\n:0100030008F4\r\n:00000001FF\r\n'; } \
    > icdimage/seed-f10f200-high-byte-alone
{ printf '\000\000:03000000052806CA\r\n:0100030028D4\r\n:00000001FF\r\n'; } \
    > icdimage/seed-f877a-split-word
# The low byte of a word alone: its high byte is the erased word's.
{ printf '\000\000:020000000528D1\r\n:0100020028D5\r\n:00000001FF\r\n'; } \
    > icdimage/seed-f877a-low-byte-alone
# Sound files the target makes (kind 2): a program, the IDs, every
# configuration word and the whole data EEPROM, each part.
for part in 0:f877a 1:f10f200 2:f452 3:dspic; do
    { printf "\\00${part%%:*}\\002\\007\\077"; printf 'made of these bytes 0123456789'; } \
        > "icdimage/seed-made-${part#*:}"
done
{ printf '\001\000:020000000A0AEA\r\n:0100020008F5\r\n:00000001FF\r\n'; } \
    > icdimage/seed-f10f200-low-byte-alone

# A firmware folder: files as a name length, the name, a two-byte size
# (low byte first) and the bytes; a loose image, an archive, a text file.
fwhex=';ZUV firmware\r\n;$\r\n;FIRMWARE_TYPES=0x60,0x61\r\n;TARGET_TYPES=3\r\n;FIRMWARE_MAJOR=0x02\r\n;FIRMWARE_MINOR=0x1A\r\n:0400000001020300F6\r\n:00000001FF\r\n'
{
    printf '\11ZUV40.HEX\215\000'; printf "$fwhex"
    printf '\6old.fw\000\024'; cat fwarchive/seed-ustar.fw
    printf '\10read.txt\3\000abc'
} > fwfolder/seed-folder

# Firmware images: the maker's ICD with PIC16 and with PIC18 firmware (one
# record past the PIC16 range), Microchip's ICD with its switch code.
{ printf '\0'; printf "$fwhex"; } > fwhex/seed-pic16
printf '\1:020000040001F9\r\n:0400000001020300F6\r\n:020000040000FA\r\n:04001000EFEFEFEF30\r\n:00000001FF\r\n;PIC18\r\n' \
    > fwhex/seed-pic18
printf '\2;SWITCH_CODE_START=0x1F00\r\n;SWITCH_CODE_LENGTH=$100\r\n:043E0000FF3FFF3F42\r\n:04000000803000004C\r\n:00000001FF\r\n;ICD\r\n' \
    > fwhex/seed-microchip

# A compile laid out in folders (see buildunits_fuzz.cpp for the bytes):
# headers below the source read from another folder, a source named
# through ".." read through a linked folder, a unit's whole names in a
# copied symbol file, a ".." after a folder's name.
printf '\000\000\002\034\017\003\031\020\001\000\024' > buildunits/seed-headers-from-elsewhere
printf '\004\000\000\001\035\017\000\000\000\074' > buildunits/seed-source-through-ups-link
printf '\121\001\001\000\017\001\000\007\001\000' > buildunits/seed-unit-whole-names-copied
printf '\000\000\001\034\017\340\000\000\000' > buildunits/seed-up-after-a-name

# A build record as the writer writes it (see buildrecord_fuzz.cpp for the
# bytes); the settings of one from the input, its record with a byte
# changed, asked with a define added; a unit's with its object gone; a
# program's with its listing gone.
printf '\000qel build record 1\nCompiler: calvo\nInstall folder: /opt/zuv/\nInclude folders: /opt/zuv/devices/;/opt/zuv/drivers/\nGlobal defines: LED=1\\t\nSource extension: c\nOutput mode: hex\nDebug format: 3\nObject format: 0\nList format: 0\nOptimisation level: 9\nOption bits: 0x0002\nWritten: main.hex\nWritten: main.lst\nWritten: main.sym\nWritten: main.cod\nWritten: main.sta\n' \
    > buildrecord/seed-record
printf '\001\005calvo\000\000\006LED=1\t\001c\000\003\000\000\000\000\011\000\100\000\003\000\001\002\001\001\005\000X\001\377' \
    > buildrecord/seed-changed-byte
printf '\001\005calvo\000\000\000\001c\001\000\000\000\000\000\011\000\004\000\001\005\001\000\000\000\000' \
    > buildrecord/seed-unit-object-gone
printf '\001\005calvo\000\000\000\001c\000\003\000\000\000\000\011\000\000\000\000\001\000\000\000\000\001' \
    > buildrecord/seed-listing-gone

# A plain build list with a blank line, and a project with units.
printf '\0main.c\r\n\r\nmotor.c\r\nlib.x.c\nlast' > zuvcbuild/seed-list
{ printf '\1'; cat project/seed-units.pjt; } > zuvcbuild/seed-project

# mplab.ini (its length first, low byte first), then icepic32.ini.
printf '\046\000[Other]\r\nx=1\r\n[ZUV]\r\nC-COMPILER=old\r\n[App]\r\nCompiler=c:\\old\\zuvc +FM\r\nPath=c:\\icepic\r\n' \
    > zuvcsetup/seed-both

printf '#define A 1\r\n#define  B\r\n// #define X 2\r\n#define C two words\r\n#define\t1st\r\n#define \r\n' \
    > globaldefines/seed-defines.def

printf 'NOWDT No Watch Dog Timer\r\nWDT Watch Dog Timer\r\nRB Port B change\r\nTIMER0 Timer 0 overflow\r\nWDT  later description wins\r\nlong %0100d\r\n' 0 \
    > reviewfiles/seed-fuses.txt

printf '[PROJECT]\r\nTarget=%%F.hex\r\nDevelopment_Mode=\r\nProcessor=0x%%P\r\nToolSuite=ZUV\r\n\r\n[Directories]\r\nInclude=%%I\r\n%%O %%E %%S %%%% 100%%\r\nLast line' \
    > newtemplates/seed-default.pjt

printf '#include <16f877.h>\r\nvoid main() {\r\n\twhile (TRUE) ;\r\n}\r\n' > editorload/seed-crlf.c
printf 'one\ntwo\r\nthree\rfour\n\n' > editorload/seed-mixed.c
printf 'MZ\0\1\2\377text' > editorload/seed-binary

printf '\1main\nvoid main() {\r\n  MAIN();\r\n  Main\r\n}\r\n' > findinfiles/seed-ignorecase
printf '\0x\nax\nbx\r\ncx' > findinfiles/seed-matchcase

printf '[Default Applications]\ntext/x-csrc=gedit.desktop;\napplication/x-qel-project=other.desktop;qel.desktop;\n\n[Added Associations]\napplication/x-qel-project=qel.desktop;\n# comment\n' \
    > mimeapps/seed-defaults.list

# qel.ini's recent lists, toolbars and shortcut keys.
printf '%s\r\n' '[MRU]' \
    'count=3' \
    '0=/w/a.c' \
    '2=/w/b.c' \
    '[MRUP]' \
    'count=12' \
    '0=/w/p.pjt' \
    '[Toolbar]' \
    'File=1' \
    'File Save As...=1' \
    'Project=0' \
    '[Toolbar Position]' \
    'File docked=1' \
    'File left=11' \
    'File top=2' \
    'Edit docked=0' \
    'Edit left=x' \
    'View top=2' \
    'View left=-2147483648' \
    'Help left=2147483647' \
    'Help width=4294967296' \
    'Help side=LEFT' \
    'View side=middle' \
    '[Shortcuts]' \
    'File Save=Ctrl+S\tF2' \
    'Edit Undo=Shift+Ctrl+Alt+BkSp\t\tHyper+Q\tF25' \
    'Edit Cut=Shift+Del\tCtrl+' \
    > customize/seed-settings.ini

# A programmer entry's hex file, project and command line at once.
printf '%s\r\n' ':00000001FF' \
    '[PROJECT]' \
    'Processor=0x877A' \
    '"C:\Program Files\x.exe" -p %H "-T%H" %D' \
    'c:\my.company\run.bat %p %c' \
    ';PIC16F877A "x" ; y' \
    > toolcommand/seed-entry.txt
printf '%s\n' '/usr/bin/tool %h %H %%D '\''a b'\'' "unclosed' \
    > toolcommand/seed-quotes.txt

# The result width, check boxes and choices, then A/D lines of QEL.HT.
{ printf '\030\377\000'
  printf '%s\n' 'SETUP_ADC_PORTS(): one ANSEL bit per pin, combined; ADPREF1:ADPREF0 are ADCON1 bits 1:0, ADNREF bit 2' \
    '#define NO_ANALOGS               0x0000 //! no pin analog' \
    '#define sAN0                     0x0001 //|A0' \
    '#define sAN1                     0x0002 //|A1' \
    '#define sAN2                     0x0004 //|A2' \
    '#define sAN3                     0x0008 //|A3' \
    '#define sAN4                     0x0010 //|A5' \
    '#define sAN5                     0x0020 //|E0' \
    '#define sAN6                     0x0040 //|E1' \
    '#define sAN7                     0x0080 //|E2' \
    '#define sAN8                     0x0100 //|B2' \
    '#define sAN9                     0x0200 //|B3' \
    '#define sAN10                    0x0400 //|B1' \
    '#define sAN11                    0x0800 //|B4' \
    '#define sAN12                    0x1000 //|B0' \
    '#define sAN13                    0x2000 //|B5' \
    '// reference range, using | to join it to the pins' \
    '#define VSS_VDD                  0x000000 // Vss to Vdd' \
    '#define VSS_VREF                 0x020000 // Vss to Vref+ (A3)' \
    '#define VSS_FVR                  0x030000 // Vss to the fixed voltage reference' \
    '#define VREF_VDD                 0x040000 // Vref- (A2) to Vdd' \
    '#define VREF_VREF                0x060000 // Vref- (A2) to Vref+ (A3)' \
    '#define VREF_FVR                 0x070000 // Vref- (A2) to the fixed voltage reference' \
    '// end of the ranges' \
    '' \
    '#define X 1 //|V' \
    '#define Y 2 //|GP' \
    '#define Z 3 // Vrefh='; } > wizanalog/seed-checkboxes
{ printf '\012\005\003'
  printf '%s\n' '// Constants used for SETUP_ADC() are:' \
    '#define ADC_OFF 0 // A/D off' \
    '#define ADC_CLOCK_INTERNAL 0xC0 // Internal' \
    '// Constants used in SETUP_ADC_PORTS() are:' \
    '#define NO_ANALOGS 7 // None' \
    '#define ALL_ANALOG 0 // A0 A1 A2' \
    '#define AN0 0x0E //|A0' \
    '// the end'; } > wizanalog/seed-comment-lines
{ printf '\012\005\003'
  printf '%s\n' 'SETUP_ADC(): ADCS2:ADCS0 are ADCON2 bits 2:0, ACQT2:ACQT0 ADCON2 bits 5:3' \
    '#define ADC_OFF               0x0000   // A/D converter off' \
    '#define ADC_CLOCK_DIV_2       0x0100   // Fosc/2' \
    '#define ADC_CLOCK_DIV_4       0x0104   // Fosc/4' \
    '#define ADC_CLOCK_DIV_8       0x0101   // Fosc/8' \
    '#define ADC_CLOCK_DIV_16      0x0105   // Fosc/16' \
    '#define ADC_CLOCK_DIV_32      0x0102   // Fosc/32' \
    '#define ADC_CLOCK_DIV_64      0x0106   // Fosc/64' \
    '#define ADC_CLOCK_INTERNAL    0x0107   // Internal RC, 1.2-5 us' \
    '// acquisition time, using | to join it to the clock' \
    '#define ADC_TAD_MUL_0         0x0000   // = 0 Tad (manual)' \
    '#define ADC_TAD_MUL_2         0x0008   // = 2 Tad' \
    '#define ADC_TAD_MUL_4         0x0010   // = 4 Tad' \
    '#define ADC_TAD_MUL_6         0x0018   // = 6 Tad' \
    '#define ADC_TAD_MUL_8         0x0020   // = 8 Tad' \
    '#define ADC_TAD_MUL_12        0x0028   // = 12 Tad' \
    '#define ADC_TAD_MUL_16        0x0030   // = 16 Tad' \
    '#define ADC_TAD_MUL_20        0x0038   // = 20 Tad' \
    '// end of the acquisition times' \
    '' \
    'SETUP_ADC_PORTS(): PCFG3:PCFG0 are ADCON1 bits 3:0, VCFG1:VCFG0 bits 5:4' \
    '#define NO_ANALOGS               0x0F   // None' \
    '#define ALL_ANALOG               0x00   // A0 A1 A2 A3 A5 E0 E1 E2 B2 B3 B1 B4 B0' \
    '#define AN0_TO_AN11              0x03   // A0 A1 A2 A3 A5 E0 E1 E2 B2 B3 B1 B4' \
    '#define AN0_TO_AN10              0x04   // A0 A1 A2 A3 A5 E0 E1 E2 B2 B3 B1' \
    '#define AN0_TO_AN9               0x05   // A0 A1 A2 A3 A5 E0 E1 E2 B2 B3' \
    '#define AN0_TO_AN8               0x06   // A0 A1 A2 A3 A5 E0 E1 E2 B2' \
    '#define AN0_TO_AN7               0x07   // A0 A1 A2 A3 A5 E0 E1 E2' \
    '#define AN0_TO_AN6               0x08   // A0 A1 A2 A3 A5 E0 E1' \
    '#define AN0_TO_AN5               0x09   // A0 A1 A2 A3 A5 E0' \
    '#define AN0_TO_AN4               0x0A   // A0 A1 A2 A3 A5' \
    '#define AN0_TO_AN3               0x0B   // A0 A1 A2 A3' \
    '#define AN0_TO_AN2               0x0C   // A0 A1 A2' \
    '#define AN0_TO_AN1               0x0D   // A0 A1' \
    '#define AN0                      0x0E   // A0' \
    '// reference range, using | to join it to the pins' \
    '#define VSS_VDD                  0x00   // Vss to Vdd' \
    '#define VSS_VREF                 0x10   // Vss to Vref+ (A3)' \
    '#define VREF_VDD                 0x20   // Vref- (A2) to Vdd' \
    '#define VREF_VREF                0x30   // Vref- (A2) to Vref+ (A3)' \
    '// end of the ranges' \
    ''; } > wizanalog/seed-pic18

# The PIC Wizard: the part, the clock, a count of steps, each a byte naming
# what the user does and three of his choices, then the names he types
# (tests/fuzz/wizfields_fuzz.cpp). One seed per part that OK accepts: names
# typed before and after drivers are ticked, an OK between, CCP1 in PWM,
# the voltage detector at External, analog pins; a name on the detector's
# input on each part that has one; then particular roads.
printf '\000\000\005\004\000D\000\000\013\002\000\000\n\005\001\000\017\000\000\000RELAY\nLAMP\n' > wizfields/seed-part-pic10f200
printf '\000\001\005\004\014\024\000\000\013\001\000\000\n\005\001\000\017\000\000\000RELAY\nLAMP\n' > wizfields/seed-part-pic12f675
printf '\000\002\005\004\014\024\000\000\013\001\000\000\n\005\001\000\017\000\000\000RELAY\nLAMP\n' > wizfields/seed-part-pic12f629
printf '\000\003\005\011\013\001\000\000\n\004\001\000\017\000\000\000\n\005\001\000\005\000\003\000\013\010\000\000\007\001\000\000\011\001\000\001\017\000\000\000RELAY\nLAMP\n' > wizfields/seed-part-pic16f630
printf '\000\004\005\n\013\006\000\000\n\004\001\000\017\000\000\000\n\005\001\000\005\000\003\000\013\010\000\000\007\001\000\000\011\002\000\001\017\000\000\000\n\006\001\000RELAY\nLAMP\n' > wizfields/seed-part-pic16f676
printf '\000\005\005\n\013\006\000\000\n\004\001\000\017\000\000\000\n\005\001\000\005\000\003\000\013\004\000\000\007\001\000\000\011\001\000\001\017\000\000\000\n\006\001\000RELAY\nLAMP\n' > wizfields/seed-part-pic16c74
printf '\000\006\005\011\013\001\000\000\n\004\001\000\017\000\000\000\n\005\001\000\005\000\003\000\013\004\000\000\007\001\000\000\011\001\000\001\017\000\000\000RELAY\nLAMP\n' > wizfields/seed-part-pic16f84a
printf '\000\007\005\011\013\001\000\000\n\004\001\000\017\000\000\000\n\005\001\000\005\000\003\000\013\004\000\000\007\001\000\000\011\001\000\001\017\000\000\000RELAY\nLAMP\n' > wizfields/seed-part-pic16f628a
printf '\000\010\005\n\013\006\000\000\n\004\001\000\017\000\000\000\n\005\001\000\005\000\003\000\013\004\000\000\007\001\000\000\011\001\000\001\017\000\000\000\n\006\001\000RELAY\nLAMP\n' > wizfields/seed-part-pic16f877a
printf '\000\011\005\n\013\001\000\000\n\004\001\000\017\000\000\000\n\005\001\000\005\000\003\000\013\003\000\000\007\001\000\000\011\001\000\001\017\000\000\000\n\006\001\000RELAY\nLAMP\n' > wizfields/seed-part-pic16f887
printf '\000\n\005\n\013\001\000\000\n\004\001\000\017\000\000\000\n\005\001\000\005\000\003\000\013\003\000\000\007\001\000\000\011\001\000\001\017\000\000\000\n\006\001\000RELAY\nLAMP\n' > wizfields/seed-part-pic16f1937
printf '\000\013\005\n\013\006\000\000\n\004\001\000\017\000\000\000\n\005\001\000\005\000\003\000\013\004\000\000\007\001\000\000\011\001\000\001\017\000\000\000\n\006\001\000RELAY\nLAMP\n' > wizfields/seed-part-pic18f452
printf '\000\014\005\010\013\010\000\000\n\004\001\000\017\000\000\000\n\005\001\000\005\000\017\000\013\011\000\000\007\001\000\000\017\000\000\000RELAY\nLAMP\n' > wizfields/seed-part-pic18f4520
printf '\000\015\005\n\013\007\000\000\n\004\001\000\017\000\000\000\n\005\001\000\005\000\003\000\013\004\000\000\007\001\000\000\011\002\000\001\017\000\000\000\n\006\001\000RELAY\nLAMP\n' > wizfields/seed-part-pic18f4550
printf '\000\016\005\n\013\006\000\000\n\004\001\000\017\000\000\000\n\005\001\000\005\000\003\000\013\004\000\000\007\001\000\000\011\001\000\001\017\000\000\000\n\006\001\000RELAY\nLAMP\n' > wizfields/seed-part-pic18f6720
printf '\000\017\005\011\013\001\000\000\n\004\001\000\017\000\000\000\n\005\001\000\005\000\003\000\013\003\000\000\007\001\000\000\011\001\000\001\017\000\000\000RELAY\nLAMP\n' > wizfields/seed-part-dspic30f2010
printf '\000\020\005\011\013\001\000\000\n\004\001\000\017\000\000\000\n\005\001\000\005\000\003\000\013\003\000\000\007\001\000\000\011\001\000\001\017\000\000\000RELAY\nLAMP\n' > wizfields/seed-part-dspic33fj128gp7
printf '\000\021\005\011\013\001\000\000\n\004\001\000\017\000\000\000\n\005\001\000\005\000\003\000\013\004\000\000\007\001\000\000\011\001\000\001\017\000\000\000RELAY\nLAMP\n' > wizfields/seed-part-pic24fj64ga002
printf '\000\013\005\002\007\001\000\000\013\005\000\000LAMP\n' > wizfields/seed-lvdin-pic18f452
printf '\000\014\005\002\007\001\000\000\013\005\000\000LAMP\n' > wizfields/seed-lvdin-pic18f4520
printf '\000\015\005\002\007\001\000\000\013\005\000\000LAMP\n' > wizfields/seed-lvdin-pic18f4550
printf '\000\010\005\003\000@\200\000\013\006\000\000\013\007\001\000PC\nLED\nlog\n' > wizfields/seed-pic-names
printf '\000\010\005\001\000x\007\010' > wizfields/seed-pic-software
printf '\000\010\005\001\013\006\000\000_Pragma\n' > wizfields/seed-pic-reserved
printf '\000\010\005\001\000@\200\000debug\n' > wizfields/seed-pic-fuse-stream
printf '\000\010\005\003\000@\200\000\013\006\001\000\013\007\000\000Clock\nCLOCK\ndelay\n' > wizfields/seed-pic-delay-words
printf '\000\001\005\002\014\024\000\000\004\001\002\001' > wizfields/seed-pic-timer-pins
printf '\000\016\005\002\014\000\020\000\005\001\003\000' > wizfields/seed-pic-ccp2-fuse
printf '\000\014\005\004\005\000\203\000\n\000\001\000\017\000\000\000\005\000\217\000' > wizfields/seed-pic-bridge
printf '\000\001\005\001\000H\004\000' > wizfields/seed-pic-osc-clkout
printf '\000\001\005\003\000P\000\003\017\000\000\000\014\000\001\000' > wizfields/seed-pic-mclr
printf '\000\n\005\003\014 \000\000\005\000\042\000\000Y\006\011' > wizfields/seed-pic-osc-compare
printf '\000\010\005\003\000H\011\000\017\000\000\000\014\000\002\000' > wizfields/seed-pic-lvp
printf '\000\010\005\003\014\000\004\000\000Y\014\015\013\015\000\000LED\n' > wizfields/seed-pic-debug
printf '\000\014\005\004\014\000\010\000\013\017\000\000\017\000\000\000\014\000\010\000LED\n' > wizfields/seed-pic-icd
printf '\000\010\005\001\013\011\000\000LED\n' > wizfields/seed-pic-pgm-name
printf '\000\015\005\001\000Y\023\022' > wizfields/seed-pic-usb
printf '\000\014\005\002\007\001\000\000\000H\005\000' > wizfields/seed-pic-hlvd-send
printf '\000\014\005\002\010\001\000\000\000H\020\000' > wizfields/seed-pic-timer1-clock
printf '\000\014\005\005\011\000\000\002\n\006\001\000\017\000\000\000\011\001\000\200\017\000\000\000' > wizfields/seed-pic-pot
printf '\000\001\005\003\n\006\001\000\017\000\000\000\011\002\000\001' > wizfields/seed-pic-pot-tiny
printf '\000\007\005\002\006\006\000\000\000Y\003\004' > wizfields/seed-pic-comparator-out
printf '\000\010\005\005\013\n\000\000\n\001\001\000\014\000\002\000\017\000\000\000\013\006\000\000ALARM\nBELL\n' > wizfields/seed-pic-keypad
printf '\000\n\005\004\015\001\003\000\n\001\001\000\000Y\014\015\013\030\000\000LAMP\n' > wizfields/seed-pic-lcd
printf '\000\010\005\011\003\001\000\000\013\023\000\000\002\001\000\000\013\031\000\000\001\001\000\000\013\022\000\000\017\000\000\000\003\000\000\000\002\000\000\000RELAY\nLAMP\nDATA\n' > wizfields/seed-pic-peripherals
printf '\000\001\005\004\000D\000\000\014\024\000\000\n\002\001\000\n\004\001\000' > wizfields/seed-pic-eeprom
printf '\000\017\005\002\004\000\002\001\000@\200\000PC\n' > wizfields/seed-dspic
# The SX Wizard: the part, clock, rate, serial pins, uses (bit 0: the names
# typed before the choices) and timers, then names for pins (their first
# byte picks the pin).
printf '\1\0\5\4\0\0\4\0\n\005TX\n\006TRUE\n' > wizfields/seed-sx
printf '\1\1\5\2\0\0\0\0\n\005LED\n' > wizfields/seed-sx-led
printf '\1\1\5\2\0\0\0\1' > wizfields/seed-sx-rtcc
printf '\1\1\5\2\0\0\0\0\n\005LED,"abc\n' > wizfields/seed-sx-open
