/*
 * Loads the watch library and binds each listed entry point by name into the proxy's field of the
 * same name. LoadWatchLibrary makes the proxy once and turns a failure into an error box.
 */
#include "ide/debugger/uwatchproxy.h"

#include <stdexcept>
#include <type_traits>

#include "common/pc_dirs.h"
#include "platform/ui.h"

namespace debugger {

TWatchProxy::TWatchProxy(const std::string& dllPath) : DllPath(dllPath) {
    if (!Module.TryLoad(dllPath))
        throw std::runtime_error("Couldn't load the watch library. The file \"" + dllPath +
                                 "\" couldn't be found.");
    // A throw from here on destroys Module, which frees the library again.
    auto bind = [this, &dllPath](auto& field, const char* name) {
        // Looks each name up with the field's own pointer type, so every field gets the type it
        // was declared with.
        field = Module.FindFunction<std::remove_reference_t<decltype(field)>>(name);
        if (field == nullptr)
            throw std::runtime_error("The file \"" + dllPath +
                                     "\" doesn't seem to be a valid watch library.");
    };
// Expands into one bind call per entry, in list order; the first missing name throws.
#define QEL_WATCH_BIND(name) bind(name, #name);
    QEL_WATCH_ENTRIES(QEL_WATCH_BIND)
#undef QEL_WATCH_BIND
}

std::string WatchLibraryPath() { return pc_dirs::WatchDir() + "zuvwatch.so"; }

bool LoadWatchLibrary(std::unique_ptr<TWatchProxy>& proxy, const std::string& dllPath) {
    // An existing proxy is kept; nothing is loaded again.
    if (proxy) return true;
    try {
        proxy = std::make_unique<TWatchProxy>(dllPath);
    } catch (const std::exception& e) {
        platform::ui::Ui().MessageBox(e.what(), "Error", platform::ui::TBoxKind::Error);
        return false;
    }
    return true;
}

}  // namespace debugger
