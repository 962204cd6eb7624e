#include "platform/pump/qelpump.h"

#include <stdatomic.h>
#include <stddef.h>

// No initialiser: static storage starts as a null pointer, and clang takes
// no NULL (a void pointer) for an atomic function pointer.
static _Atomic(qel_pump_fn) registered;

void qel_pump_register(qel_pump_fn pump) { atomic_store(&registered, pump); }

void qel_pump_run(void) {
    qel_pump_fn pump = atomic_load(&registered);
    if (pump != NULL) pump();
}

qel_pump_fn qel_pump_current(void) { return atomic_load(&registered); }

static _Atomic(void*) processClock;

void qel_clock_register(void* clock) { atomic_store(&processClock, clock); }

void* qel_clock_current(void) { return atomic_load(&processClock); }
