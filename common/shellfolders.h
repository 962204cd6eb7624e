// The install folders the compiler table, the engine binding and the help
// front end look in: those of the installation unless a test points them at
// a folder of its own.
#pragma once

#include <filesystem>

namespace shell {

struct TShellFolders {
    std::filesystem::path baseDir;      // handed to the engines as BaseDir
    std::filesystem::path dllDir;       // the compiler engines
    std::filesystem::path compilerDir;  // help files, examples, plug-in
    std::filesystem::path ideDir;
    std::filesystem::path icdDir;
    std::filesystem::path vorkaDir;
    std::filesystem::path downloadDir;
    // Where the driver setup files of the USB ICD and the production
    // programmer lie; empty when the system has no such folder.
    std::filesystem::path systemDir;
};

// The folders in force.
const TShellFolders& ShellFolders();
void SetShellFolders(const TShellFolders& folders);

}  // namespace shell
