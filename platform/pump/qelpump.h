/* The host's message pump, shared between a program and the libraries it
 * loads. The host registers a function that processes its pending events
 * (a Qt host: QCoreApplication::processEvents); a library's wait loops call
 * qel_pump_run so the host stays responsive. This is a tiny shared library of
 * its own so that the host and every loaded library see the one registration. */
#ifndef QEL_PLATFORM_PUMP_H
#define QEL_PLATFORM_PUMP_H

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*qel_pump_fn)(void);

/* Registers the pump; NULL removes it. */
__attribute__((visibility("default"))) void qel_pump_register(qel_pump_fn pump);
/* Calls the registered pump, if any. */
__attribute__((visibility("default"))) void qel_pump_run(void);
/* The registered pump, or NULL. */
__attribute__((visibility("default"))) qel_pump_fn qel_pump_current(void);

/* The clock of the process (a platform::TClock, opaque here), shared the
 * same way so that a clock a test installs reaches the libraries it loads
 * too; NULL: each uses the steady clock. */
__attribute__((visibility("default"))) void qel_clock_register(void* clock);
__attribute__((visibility("default"))) void* qel_clock_current(void);

#ifdef __cplusplus
}
#endif

#endif
