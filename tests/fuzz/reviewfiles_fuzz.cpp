// fuses.txt and ints.txt of the Fuse and Interrupt Reviews: the input is
// the file in the compiler folder, read as the reviews read it; every fuse
// and interrupt name a device can list is looked up in it. A description is
// never longer than 100 characters.
#include <string>
#include <vector>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "common/pc_int.h"
#include "ide/editor/qelfuse_model.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const bool placed = [] {
        const fs::path base = fuzzsupport::Scratch() / "base";
        fs::create_directories(base / "dll");
        fs::create_directories(base / "zorvu");
        pc_dirs::ResetForTest((base / "ide" / "qel").string());
        return true;
    }();
    (void)placed;
    fuzzsupport::WriteFile("base/zorvu/fuses.txt", std::span(data, size));
    fuzzsupport::WriteFile("base/zorvu/ints.txt", std::span(data, size));
    const std::vector<std::string> fuses = editor::ReadReviewFile("fuses.txt");
    const std::vector<std::string> ints = editor::ReadReviewFile("ints.txt");
    Expect(fuses == ints);

    editor::TFuseReviewModel fuseReview;
    for (int index = 0; index < 256; ++index)
        fuseReview.AddFuseLine(pc_chipr::FuseName(static_cast<uint8_t>(index)), fuses);
    editor::TInterruptReviewModel interruptReview;
    for (char family : {'B', 'M', 'H', 'X', 'D'}) {
        pc_int::SelectInterruptFamily(family);
        for (int n = 1; n <= 52; ++n)
            interruptReview.AddInterruptLine(pc_int::InterruptName(n), ints);
    }
    for (const auto* memo : {&fuseReview.memo, &interruptReview.memo})
        for (const std::string& line : *memo) {
            const size_t tab = line.rfind('\t');
            Expect(tab != std::string::npos && line.size() - tab - 1 <= 100);
        }
    return 0;
}
