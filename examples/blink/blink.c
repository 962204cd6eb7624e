// Blinks an LED on pin B0 of a PIC16F877A at about 2 Hz (20 MHz crystal).
#include <16F877A.h>
#fuses HS,NOWDT,NOPROTECT,NOLVP
#use delay(clock=20000000)

#define LED PIN_B0

void main(void) {
    output_low(LED);
    while (TRUE) {
        output_toggle(LED);
        delay_ms(250);
    }
}
