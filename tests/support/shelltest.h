// A throw-away install base for the compile road: a dll folder holding the
// engines a test asks for, and the module state reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/shellfolders.h"
#include "compiler/compilertable.h"
#include "compiler/enginebinding.h"
#include "tests/support/tempdir.h"

namespace shelltest {

namespace fs = std::filesystem;

inline fs::path StandInEngine() { return fs::path(QEL_TEST_BASE) / "dll" / "calvo.so"; }

class TInstallBase {
 public:
    explicit TInstallBase(const std::vector<std::string>& engines = {"calvo", "ferix"})
        : previous_(shell::ShellFolders()) {
        folders_.baseDir = dir_.Path();
        folders_.dllDir = dir_ / "dll";
        folders_.compilerDir = dir_ / "zorvu";
        folders_.ideDir = dir_ / "ide";
        folders_.icdDir = dir_ / "icd";
        folders_.vorkaDir = dir_ / "vorka";
        folders_.downloadDir = dir_ / "download";
        for (const auto& sub : {"dll", "zorvu", "ide", "icd", "src"})
            fs::create_directories(dir_ / sub);
        for (const auto& name : engines) InstallEngine(name);
        shell::SetShellFolders(folders_);
        shell::UnloadCompilerDll();
        shell::CheckInstallation();
    }
    ~TInstallBase() {
        shell::UnloadCompilerDll();
        shell::SetShellFolders(previous_);
        shell::InitProductTable();
    }

    void InstallEngine(const std::string& name, const fs::path& from = StandInEngine()) {
        fs::copy_file(from, folders_.dllDir / (name + ".so"), fs::copy_options::overwrite_existing);
    }
    fs::path EnginePath(const std::string& name) const { return folders_.dllDir / (name + ".so"); }
    const qeltest::TempDir& Dir() const { return dir_; }
    fs::path Src(const std::string& name) const { return dir_ / "src" / name; }
    shell::TShellFolders& Folders() { return folders_; }

 private:
    shell::TShellFolders previous_;
    qeltest::TempDir dir_;
    shell::TShellFolders folders_;
};

}  // namespace shelltest
