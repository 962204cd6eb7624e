// Knobs of the scripted ICD driver library the icd tests load in place of a
// real build: every DBG_* export answers success with the values set here,
// or fails with the text given, and each call is recorded with its
// arguments. Built twice: whole, and lacking DBG_VORKA_PRODUCTION_TEST.
#pragma once

#include "abi/zuvicd.h"

#define QEL_STUB_CONTROL __attribute__((visibility("default")))

extern "C" {
// Forgets every knob and the record of calls.
QEL_STUB_CONTROL void stub_reset(void);
// Calls of name fail with text from now on (nullptr: they succeed again).
QEL_STUB_CONTROL void stub_fail(const char* name, const char* text);
// The next call of name fails with text, later ones succeed.
QEL_STUB_CONTROL void stub_fail_once(const char* name, const char* text);
// Values the exports answer with: "target" (DBG_GET_TARGET_NAME, default
// PIC16F877A), "revision", "vdd", "families", "report" (the verification
// report), "name" (DBG_NAME), "progress" (progress calls a download or a
// firmware update makes, default 3), "firmware" and "baud" (the "ICD F/W"
// and "Baud Rate" option lines), "opcode" and "speed"
// (DBG_CALIBRATE_TARGET). DBG_UPDATE_FIRMWARE records its file and whether
// the file was there ("present" or "missing").
QEL_STUB_CONTROL void stub_set(const char* key, const char* value);
// The calls, one line each: the name, then its arguments.
QEL_STUB_CONTROL const char* stub_calls(void);
QEL_STUB_CONTROL TZuvWarningCallback stub_warning_callback(void);
}
