/*
 * Holds one process-wide TShellFolders, built on first use with systemDir set to system32 under
 * SystemRoot when that variable is set and non-empty; SetShellFolders replaces it.
 */
#include "ide/shell/shellfolders.h"

#include <cstdlib>

namespace shell {

namespace {

TShellFolders& Folders() {
    static TShellFolders folders = [] {
        TShellFolders f;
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
