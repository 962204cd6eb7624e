/* Knobs of the serial-lines stand-in beyond the serial lines' own entry
 * points (abi/seriallines.h), for tests and demos: starting again from the
 * environment, a line that carries nothing for a while, a device pulled
 * out, whether a port is held, and the last error in words. The
 * environment it reads is told in standins/serial/README.md. */
#ifndef QEL_STANDINS_SERIALLINES_CONTROL_H
#define QEL_STANDINS_SERIALLINES_CONTROL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QEL_SERIAL_CONTROL __attribute__((visibility("default")))

/* Forgets everything without saving, as if the process had ended; the next
 * call starts again from the environment (and the state file). */
QEL_SERIAL_CONTROL void qel_serial_reset(void);
/* The line of COM port `port` carries nothing either way (DTR and RTS still
 * reach the device) until the port has been opened `opens` more times; 0
 * makes it carry again at once. 0 when there is no such port. */
QEL_SERIAL_CONTROL int qel_serial_mute(int port, int opens);
/* Pulls the device of COM port `port` out: a line held on it fails every
 * call and it cannot be opened. baud 0 pulls it out now, a speed once its
 * line is set to that speed; -1 plugs it in again. 0 when there is no such
 * port. */
QEL_SERIAL_CONTROL int qel_serial_unplug(int port, int baud);
/* Pulls the device of COM port `port` out while it is in use: its line
 * opens and carries until a host next drops DTR on it after raising it (as
 * a reset pulse does); that call and every later one fail, and the port cannot be opened
 * until qel_serial_unplug(port, -1) plugs it in again. 0 when there is no
 * such port. */
QEL_SERIAL_CONTROL int qel_serial_unplug_at_reset(int port);
/* 1 while somebody holds COM port `port` open. */
QEL_SERIAL_CONTROL int qel_serial_is_open(int port);
/* The script of the test fixture on COM port `port`: the replies to its
 * next commands in turn, separated by "|" ("*HLUL||x" answers the first
 * command right, the second not at all, the third with garbage); after
 * them it answers as a good fixture. NULL or "" drops the script. 0 when
 * there is no fixture on that port. */
QEL_SERIAL_CONTROL int qel_serial_fixture_script(int port, const char* script);
/* The bytes the fixture on `port` was sent since the stand-in started: up
 * to size of them are copied into buffer (NULL: none). Returns how many
 * there are in all, -1 without a fixture. */
QEL_SERIAL_CONTROL int qel_serial_fixture_received(int port, uint8_t* buffer, int size);
/* How many times the fixture's port was opened; -1 without a fixture. */
QEL_SERIAL_CONTROL int qel_serial_fixture_opens(int port);
/* Why the ports are missing or the simulated ICD's state was not kept; ""
 * when all is well. */
QEL_SERIAL_CONTROL const char* qel_serial_last_error(void);

#undef QEL_SERIAL_CONTROL

#ifdef __cplusplus
}
#endif

#endif
