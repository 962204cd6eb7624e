/* A host that loads the USB driver library, connects, and ends without
 * DBG_DISCONNECT, the way a host that quits or crashes out of a session
 * does. usage: exithost zuvusb.so settings.ini [unload]
 * With "unload" it frees the library before it returns from main; without,
 * the library is unloaded by the process exit. Exit 0 when connected; 2-4
 * for a step that failed (its text on stderr). */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "abi/zuvicd.h"

static void ShortString(const char* text, uint8_t* buf) {
    size_t n = strlen(text);
    if (n > 255) n = 255;
    buf[0] = (uint8_t)n;
    memcpy(buf + 1, text, n);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: exithost zuvusb.so settings.ini [unload]\n");
        return 2;
    }
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (lib == NULL) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    __typeof__(&DBG_SET_DIRECTORY) setDirectory =
        (__typeof__(&DBG_SET_DIRECTORY))dlsym(lib, "DBG_SET_DIRECTORY");
    __typeof__(&DBG_ESTABLISH_COMMUNICATION) establish =
        (__typeof__(&DBG_ESTABLISH_COMMUNICATION))dlsym(lib, "DBG_ESTABLISH_COMMUNICATION");
    __typeof__(&DBG_GET_TARGET_NAME) targetName =
        (__typeof__(&DBG_GET_TARGET_NAME))dlsym(lib, "DBG_GET_TARGET_NAME");
    if (setDirectory == NULL || establish == NULL || targetName == NULL) {
        fprintf(stderr, "missing export\n");
        return 2;
    }
    TShortString ini, err, name;
    memset(err, 0, sizeof err);
    ShortString(argv[2], ini);
    setDirectory();
    if (!establish(ini, err, 255)) {
        fprintf(stderr, "connect: %.*s\n", err[0], (const char*)err + 1);
        return 3;
    }
    /* A command on the open port, so the session is a real one. */
    if (!targetName(name, 255, 0, err, 255)) {
        fprintf(stderr, "target name: %.*s\n", err[0], (const char*)err + 1);
        return 4;
    }
    printf("connected to %.*s\n", name[0], (const char*)name + 1);
    if (argc > 3 && strcmp(argv[3], "unload") == 0) dlclose(lib);
    return 0;
}
