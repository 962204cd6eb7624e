#include "compiler/enginebinding.h"

#include <cstring>
#include <type_traits>

#include "common/shellfolders.h"
#include "compiler/compilertable.h"
#include "platform/dynamiclibrary.h"

namespace shell {

static_assert(std::is_same_v<TCompileEntry, decltype(&COMPILE)>);
static_assert(std::is_same_v<TVersionEntry, decltype(&GET_VERSION32)>);

namespace {

struct TBinding {
    int loadedRow = kIdeRow;
    platform::TDynamicLibrary engineModule;
    TCompileEntry compileEntry = nullptr;
    TVersionEntry versionEntry = nullptr;

    void Free() {
        engineModule.Unload();
        compileEntry = nullptr;
        versionEntry = nullptr;
        loadedRow = kIdeRow;
    }
};

TBinding& Binding() {
    static TBinding binding;
    return binding;
}

void MarkError(TProductEntry& entry, const std::string& text) {
    entry.Status = psError;
    entry.ErrorText = text;
}

}  // namespace

int LoadedRow() { return Binding().loadedRow; }
TCompileEntry CompileEntry() { return Binding().compileEntry; }
TVersionEntry VersionEntry() { return Binding().versionEntry; }

void UnloadCompilerDll() { Binding().Free(); }

void LoadCompilerDll(int row) {
    auto& b = Binding();
    if (row == b.loadedRow) return;
    if (b.loadedRow != kIdeRow) b.Free();
    auto& entry = ProductTable().at(row);
    const std::string path = (ShellFolders().dllDir / EngineFileName(entry.ShortName)).string();
    if (!b.engineModule.TryLoad(path)) {
        MarkError(entry, "Can not open " + path);
        return;
    }
    auto compile = b.engineModule.FindFunction<TCompileEntry>("COMPILE");
    auto version = b.engineModule.FindFunction<TVersionEntry>("GET_VERSION32");
    if (compile == nullptr || version == nullptr) {
        // Calling a missing entry point would jump to address zero.
        b.Free();
        MarkError(entry, "Can not open " + path + ": the entry point " +
                             (compile == nullptr ? "COMPILE" : "GET_VERSION32") + " is missing");
        return;
    }
    b.compileEntry = compile;
    b.versionEntry = version;
    b.loadedRow = row;
    // A row an earlier load marked as an error is usable again.
    entry.Status = psPresent;
    entry.ErrorText.clear();
    // The handshake: the engine's own path with its second character
    // replaced by 'a', cut to what the buffer holds.
    char buffer[ENGINE_VERSION_SIZE] = {};
    std::strncpy(buffer, path.c_str(), ENGINE_VERSION_SIZE - 1);
    if (buffer[0] != '\0') buffer[1] = 'a';
    version(buffer);
    entry.VersionText.assign(buffer, ::strnlen(buffer, ENGINE_VERSION_SIZE - 1));
}

}  // namespace shell
