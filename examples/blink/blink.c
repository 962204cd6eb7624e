// Blinks an LED on pin B0 of a PIC16F877A at about 2 Hz (4 MHz crystal)
// and counts the blinks.
#include <16F877A.h>
#fuses XT,NOWDT,NOPROTECT,NOLVP
#use delay(clock=4000000)

#define LED PIN_B0

int16 blinks;  // LED toggles since the start

void pause(void) {
    delay_ms(250);
}

void main(void) {
    output_low(LED);
    blinks = 0;
    while (TRUE) {
        output_toggle(LED);
        blinks++;
        pause();
    }
}
