#include "common/shellfolders.h"

#include <cstdlib>

#include "common/pc_dirs.h"

namespace shell {

namespace {

TShellFolders& Folders() {
    static TShellFolders folders = [] {
        TShellFolders f;
        f.baseDir = pc_dirs::BaseDir();
        f.dllDir = pc_dirs::DllDir();
        f.compilerDir = pc_dirs::CompilerDir();
        f.ideDir = pc_dirs::IdeDir();
        f.icdDir = pc_dirs::IcdDir();
        f.vorkaDir = pc_dirs::VorkaDir();
        f.downloadDir = pc_dirs::DownloadDir();
        if (const char* root = std::getenv("SystemRoot"); root != nullptr && *root != '\0')
            f.systemDir = std::filesystem::path(root) / "system32";
        return f;
    }();
    return folders;
}

}  // namespace

const TShellFolders& ShellFolders() { return Folders(); }
void SetShellFolders(const TShellFolders& folders) { Folders() = folders; }

}  // namespace shell
