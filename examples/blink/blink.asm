; The program image of blink.c for the stand-in compiler: RB0 toggles
; about every 250 ms at 4 MHz, and blinks (a 16-bit counter at 0x23)
; counts the toggles.
;
; It is laid out as a C compiler lays out its code. The reset vector is
; main's first code: it sets PCLATH and jumps to the body, so a reset into
; the debugger (which halts one instruction in) stands in main. The delay
; is the compiler's own function @delay_ms, which #use delay makes and
; delay_ms(250) calls, so a debugger's source step runs over it at once.
; Compiled for debugging (ICD), main keeps the debugger's call stack while
; it calls pause(): the executive's user-stream entry at 0x1F00 pushes FSR
; when called with W 2 and pops with W 3, and the stack's top entry is its
; return addresses followed by their count.
        processor 16f877a
        radix dec
  ifdef ICD
        __config 0x3739         ; as below, with the debug executive on
  else
        __config 0x3F39         ; XT, no watchdog, no protection, no LVP
  endif

count1  equ 0x20                ; the delay's counters
count2  equ 0x21
blinks  equ 0x23                ; int16 blinks: low byte, then high byte
FSR     equ 0x04
PCLATH  equ 0x0A
STREAM  equ 0x1F00 & 0x7FF      ; the executive's entry, in page 3 (PCLATH 0x18)

        org 0
        movlw high main         ; void main(void) {
        movwf PCLATH
        goto main
        nop
main:   bsf 0x03, 5             ; output_low(LED): bank 1 (STATUS.RP0)
        bcf 0x86, 0             ; TRISB.0 output
        bcf 0x03, 5             ; bank 0
        bcf 0x06, 0             ; RB0 low
        clrf blinks             ; blinks = 0
        clrf blinks+1
loop:   movlw 1                 ; output_toggle(LED)
        xorwf 0x06, f
        incf blinks, f          ; blinks++
        btfsc 0x03, 2           ; carry into the high byte (STATUS.Z)
        incf blinks+1, f
  ifdef ICD
        movlw 0x18              ; pause() returns to back: one entry
        movwf PCLATH
        movlw back
        movwf FSR
        movlw 2
        call STREAM
        movlw 1
        movwf FSR
        movlw 2
        call STREAM
        clrf PCLATH
  endif
        call pause              ; pause()
back:
  ifdef ICD
        movlw 0x18              ; and off the call stack again
        movwf PCLATH
        movlw 3
        call STREAM
        movlw 3
        call STREAM
        clrf PCLATH
  endif
        goto loop

pause:  movlw 250               ; delay_ms(250)
        call delay_ms
        return

; @delay_ms(W): W milliseconds at 4 MHz, 4 x 249 + 4 instruction cycles each.
delay_ms:
        movwf count2
dms:    movlw 249
        movwf count1
d1:     nop
        decfsz count1, f
        goto d1
        decfsz count2, f
        goto dms
        return

        end
