/* Engines that lack one of the two entry points, or that have both and write
   nothing, or only an error file (clean, or with an error they do not
   report in their result), built from this file. */
#include <stdio.h>
#include <string.h>

#include "abi/engine.h"

#ifdef WITH_COMPILE
QEL_ENGINE_EXPORT uint16_t COMPILE(const char* a, const char* b, const char* c, const char* d,
                                   const char* e, uint32_t f, uint32_t g, uint32_t h, uint32_t i,
                                   uint32_t j, uint32_t k, const char* l, const char* m, char* n,
                                   char* o, uint16_t* p, uint16_t* q, uint16_t* r, uint16_t* s,
                                   TCompileStatusCallback t, uint16_t* u) {
    (void)a, (void)b, (void)c, (void)d, (void)e, (void)f, (void)g, (void)h, (void)i, (void)j;
    (void)k, (void)l, (void)m, (void)n, (void)o, (void)p, (void)q, (void)r, (void)s, (void)t;
    (void)u;
#ifdef WITH_ERROR_FILE
    /* The summary of a clean compile, and not one output: success said,
       nothing written, after a line counted. */
    {
        if (t != NULL) t(0, "", 151);
        const int append = strncmp(m, ">>", 2) == 0;
        FILE* f = fopen(append ? m + 2 : m, append ? "ab" : "wb");
        if (f != NULL) {
            fputs("      0 Errors,  0 Warnings.\r\n", f);
            fclose(f);
        }
    }
#endif
#ifdef WITH_ERROR_ROW
    /* An error in its own rows, success said all the same. */
    {
        const int append = strncmp(m, ">>", 2) == 0;
        FILE* f = fopen(append ? m + 2 : m, append ? "ab" : "wb");
        if (f != NULL) {
            fputs("*** Error 12 \"main.c\" Line 2(1,4): Undefined identifier   q\r\n", f);
            fputs("      1 Errors,  0 Warnings.\r\n", f);
            fclose(f);
        }
    }
#endif
    return 0;
}
#endif

#ifdef WITH_VERSION
QEL_ENGINE_EXPORT int32_t GET_VERSION32(char* buffer) {
    buffer[0] = '9';
    buffer[1] = 0;
    return 0;
}
#endif
