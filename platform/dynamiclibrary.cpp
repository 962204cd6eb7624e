/*
 * Owns one dlopen handle at a time. A move hands the handle over and leaves the source unloaded;
 * destruction, assignment or a new load closes the old one first.
 */
#include "platform/dynamiclibrary.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

TDynamicLibrary::TDynamicLibrary(const std::filesystem::path& file) {
    if (!TryLoad(file)) throw EDynamicLibraryError(lastError_);
}

TDynamicLibrary::~TDynamicLibrary() { Unload(); }

TDynamicLibrary::TDynamicLibrary(TDynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      file_(std::move(other.file_)),
      lastError_(std::move(other.lastError_)) {}

TDynamicLibrary& TDynamicLibrary::operator=(TDynamicLibrary&& other) noexcept {
    if (this != &other) {
        // Closes this object's own library before taking the other's, so its handle is not lost.
        Unload();
        handle_ = std::exchange(other.handle_, nullptr);
        file_ = std::move(other.file_);
        lastError_ = std::move(other.lastError_);
    }
    return *this;
}

bool TDynamicLibrary::TryLoad(const std::filesystem::path& file) {
    Unload();
    file_ = file;
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than at
    // the first call. RTLD_LOCAL keeps this library's symbols from serving libraries loaded later.
    handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        // dlerror may return null, so the reason is appended only when one is given.
        const char* why = ::dlerror();
        lastError_ = "Cannot load library " + file.string() + (why ? std::string(": ") + why : "");
        return false;
    }
    lastError_.clear();
    return true;
}

void TDynamicLibrary::Unload() {
    if (handle_ != nullptr) ::dlclose(handle_);
    handle_ = nullptr;
}

void* TDynamicLibrary::FindSymbol(const char* name) const {
    // An unloaded object answers nullptr, as for a missing export, where Symbol throws.
    if (handle_ == nullptr) return nullptr;
    return ::dlsym(handle_, name);
}

void* TDynamicLibrary::Symbol(const char* name) const {
    if (handle_ == nullptr)
        throw EDynamicLibraryError(std::string("Cannot find ") + name + ": no library loaded");
    void* p = ::dlsym(handle_, name);
    if (p == nullptr)
        throw EDynamicLibraryError(std::string("Cannot find ") + name + " in " + file_.string());
    return p;
}

}  // namespace platform
