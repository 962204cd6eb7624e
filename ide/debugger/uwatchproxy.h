// The debugger's binding of the watch library (zuvwatch.so): the thirteen
// ZUVWATCH_* entry points, bound once per run of the IDE and called
// directly through the fields. Unlike the driver binding there is no busy
// count: the library stays loaded until the debug window goes.
#pragma once

#include <memory>
#include <string>

#include "abi/zuvwatch.h"
#include "platform/dynamiclibrary.h"

// The 13 entry points in binding order.
#define QEL_WATCH_ENTRIES(X)     \
    X(ZUVWATCH_LOAD_COD)         \
    X(ZUVWATCH_LOAD_COFF)        \
    X(ZUVWATCH_GET_FILENAME)     \
    X(ZUVWATCH_GET_SYMBOL_LIST)  \
    X(ZUVWATCH_EVALUATE)         \
    X(ZUVWATCH_EVALUATE2)        \
    X(ZUVWATCH_ADD_DEFINE)       \
    X(ZUVWATCH_INTERPRET_STACK)  \
    X(ZUVWATCH_INTERPRET_STACK2) \
    X(ZUVWATCH_FIND_FUNCTION)    \
    X(ZUVWATCH_DEBUGGER_IO)      \
    X(ZUVWATCH_FIND_LINE)        \
    X(ZUVWATCH_GET_FUNCTION_ADDR)

namespace debugger {

class TWatchProxy {
 public:
    // Loads the library and binds all 13 names, also those the IDE never
    // calls; throws std::runtime_error with the message the user sees.
    // Nothing stays loaded after a failure.
    explicit TWatchProxy(const std::string& dllPath);
    TWatchProxy(const TWatchProxy&) = delete;
    TWatchProxy& operator=(const TWatchProxy&) = delete;

    const std::string DllPath;

 private:
    platform::TDynamicLibrary Module;

 public:
#define QEL_WATCH_FIELD(name) decltype(&::name) name = nullptr;
    QEL_WATCH_ENTRIES(QEL_WATCH_FIELD)
#undef QEL_WATCH_FIELD
};

// The watch folder of the installation followed by "zuvwatch.so".
std::string WatchLibraryPath();

// Enabling the debugger: binds the library unless a proxy exists already.
// A failure is shown in an error box "Error" and leaves no proxy, so the
// next attempt tries again. True when a proxy exists afterwards.
bool LoadWatchLibrary(std::unique_ptr<TWatchProxy>& proxy,
                      const std::string& dllPath = WatchLibraryPath());

}  // namespace debugger
