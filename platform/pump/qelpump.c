#include "platform/pump/qelpump.h"

#include <stdatomic.h>
#include <stddef.h>

static _Atomic(qel_pump_fn) registered;  // static: starts out null

void qel_pump_register(qel_pump_fn pump) { atomic_store(&registered, pump); }

void qel_pump_run(void) {
    qel_pump_fn pump = atomic_load(&registered);
    if (pump != NULL) pump();
}

qel_pump_fn qel_pump_current(void) { return atomic_load(&registered); }
