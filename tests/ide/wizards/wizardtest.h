// A throw-away install base whose compiler folder a wizard test fills with
// its own data files; the folder lookups are reset around it.
#pragma once

#include <filesystem>
#include <string>

#include "common/pc_dirs.h"
#include "tests/support/tempdir.h"

namespace wizardtest {

class TCompilerFolder {
 public:
    TCompilerFolder() {
        std::filesystem::create_directories(dir_ / "dll");
        std::filesystem::create_directories(dir_ / "zorvu");
        pc_dirs::ResetForTest((dir_ / "ide" / "qel").string());
    }
    ~TCompilerFolder() { pc_dirs::ResetForTest(""); }

    void Write(const std::string& name, const std::string& text) {
        qeltest::WriteText(dir_ / "zorvu" / name, text);
    }
    std::filesystem::path Path() const { return dir_ / "zorvu"; }

 private:
    qeltest::TempDir dir_;
};

}  // namespace wizardtest
