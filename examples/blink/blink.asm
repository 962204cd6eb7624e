; The program image of blink.c for the stand-in compiler: RB0 toggles
; about every 250 ms at 20 MHz.
        processor 16f877a
        radix dec
        __config 0x3F3A         ; HS, no watchdog, no protection, no LVP

count1  equ 0x20
count2  equ 0x21
count3  equ 0x22

        org 0
        goto main

main:   bsf 0x03, 5             ; bank 1 (STATUS.RP0)
        bcf 0x86, 0             ; TRISB.0 output
        bcf 0x03, 5             ; bank 0
        bcf 0x06, 0             ; RB0 low
loop:   movlw 1
        xorwf 0x06, f           ; toggle RB0
        call delay
        goto loop

delay:  movlw 7                 ; 7 x 256 x 256 x ~3 cycles
        movwf count3
d3:     clrf count2
d2:     clrf count1
d1:     decfsz count1, f
        goto d1
        decfsz count2, f
        goto d2
        decfsz count3, f
        goto d3
        return

        end
