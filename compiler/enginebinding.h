// The binding of the compiler engine libraries: at most one is loaded at a
// time; loading asks it for its version text.
#pragma once

#include "abi/engine.h"

namespace shell {

// The row whose engine is loaded; kIdeRow when none is.
int LoadedRow();
// Makes row the loaded compiler. A library that does not load, or lacks an
// entry point, leaves none loaded and marks the row as an error.
void LoadCompilerDll(int row);
// Frees the loaded engine, if any (also done at program end).
void UnloadCompilerDll();

// The bound entry points; null while none is loaded.
TCompileEntry CompileEntry();
TVersionEntry VersionEntry();

}  // namespace shell
