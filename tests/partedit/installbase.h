// An install base of a test's own, as partedit finds it from its program
// folder: dll/ and utils/ with a copy of the built devices.dat, the folder
// lookups pointed at it for the life of the object.
#pragma once

#include <filesystem>
#include <string>

#include "common/pc_dirs.h"
#include "tests/support/tempdir.h"

namespace partedittest {

class TInstallBase {
 public:
    TInstallBase() {
        std::filesystem::create_directories(dir_ / "dll");
        std::filesystem::create_directories(dir_ / "utils");
        std::filesystem::copy_file(std::string(QEL_TEST_BASE) + "/utils/devices.dat", db_);
        pc_dirs::ResetForTest((dir_ / "utils" / "partedit").string());
    }
    ~TInstallBase() { pc_dirs::ResetForTest(""); }
    TInstallBase(const TInstallBase&) = delete;
    TInstallBase& operator=(const TInstallBase&) = delete;

    // The database the program edits.
    const std::filesystem::path& Db() const { return db_; }

 private:
    qeltest::TempDir dir_;
    std::filesystem::path db_ = dir_ / "utils" / "devices.dat";
};

}  // namespace partedittest
