// The IDE's main window for the fuzz targets of the files it reads, with its
// install base in the scratch folder.
#pragma once

#include <filesystem>

#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/idehost.h"

namespace fuzzsupport {

struct TIde : qeltest::TIde {
    explicit TIde(const std::filesystem::path& ini) : qeltest::TIde(ini, Scratch() / "base") {}
};

// While it lives, relative names in the files read resolve in the scratch
// folder; then the fuzzer's own folder (its corpus, its artifacts) is back,
// whatever folder the IDE went to meanwhile.
class TInScratch {
 public:
    TInScratch() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(Scratch());
    }
    ~TInScratch() {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
    }
    TInScratch(const TInScratch&) = delete;
    TInScratch& operator=(const TInScratch&) = delete;

 private:
    std::filesystem::path previous_;
};

}  // namespace fuzzsupport
