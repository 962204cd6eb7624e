// Run-time loading of the libraries the programs bind by name: the ICD
// drivers, the watch library, the compiler engines and the D2XX library.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform {

class EDynamicLibraryError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

class TDynamicLibrary {
 public:
    TDynamicLibrary() = default;
    // Loads at once; throws EDynamicLibraryError naming the file when it fails.
    explicit TDynamicLibrary(const std::filesystem::path& file);
    ~TDynamicLibrary();
    TDynamicLibrary(TDynamicLibrary&& other) noexcept;
    TDynamicLibrary& operator=(TDynamicLibrary&& other) noexcept;
    TDynamicLibrary(const TDynamicLibrary&) = delete;
    TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;

    // Returns false and keeps the reason in LastError() when the file cannot be loaded.
    bool TryLoad(const std::filesystem::path& file);
    void Unload();
    bool IsLoaded() const { return handle_ != nullptr; }
    const std::filesystem::path& FileName() const { return file_; }
    const std::string& LastError() const { return lastError_; }

    // The address of an export, or nullptr when the library lacks it.
    void* FindSymbol(const char* name) const;
    // The address of an export; throws EDynamicLibraryError naming the symbol
    // and the file when it is missing.
    void* Symbol(const char* name) const;

    template <typename Fn>
    Fn Function(const char* name) const {
        return reinterpret_cast<Fn>(Symbol(name));
    }
    template <typename Fn>
    Fn FindFunction(const char* name) const {
        return reinterpret_cast<Fn>(FindSymbol(name));
    }

 private:
    void* handle_ = nullptr;
    std::filesystem::path file_;
    std::string lastError_;
};

}  // namespace platform
