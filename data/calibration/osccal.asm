; The oscillator calibration program of the PIC12F629/675 and the
; PIC16F630/676, assembled once for each pair (gpasm -p 12f675, -p 16f676).
;
; It starts the internal oscillator at the middle of its calibration range
; and then toggles pin 1 of the port (GP1 or RA1, the line the ICD clocks the
; target with) every four instruction cycles, so that the ICD can time the
; oscillator while the driver steps OSCCAL towards 4 MHz. The word it finds
; is written back at 0x3FF by the driver, not by this program.
        radix   hex
        errorlevel -302         ; the banked registers are reached with RP0 set

STATUS  equ     0x03
PORT    equ     0x05            ; GPIO or PORTA
CMCON   equ     0x19
PINDIR  equ     0x85            ; TRISIO or TRISA
OSCCAL  equ     0x90
        ifdef   __16F676
ANSEL   equ     0x91            ; the PIC16F630 ignores it
        else
ANSEL   equ     0x9F            ; the PIC12F629 ignores it
        endif
RP0     equ     5

        ; Internal oscillator with pins 4 and 5 as I/O, no watchdog, no code
        ; protection, the bandgap bits left set.
        __config 0x3184

        org     0x000
        goto    start

        org     0x004
start   bsf     STATUS,RP0
        movlw   0x80
        movwf   OSCCAL
        clrf    ANSEL
        bcf     PINDIR,1
        bcf     STATUS,RP0
        movlw   0x07            ; comparator off, its pins digital
        movwf   CMCON
        clrf    PORT
        movlw   0x02
loop    xorwf   PORT,f
        goto    loop

        end
