// The IDE's dump of a COD file the user opens: every directory of the chain
// with its tables, the line table paired with a listing.
#include "ide/debugger/coddump.h"
#include "platform/atomicfile.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path listing = [] {
        std::string text;
        for (int i = 1; i <= 40; ++i) text += "list line " + std::to_string(i) + "\r\n";
        return fuzzsupport::WriteFile("in.lst", text);
    }();
    auto file = fuzzsupport::WriteFile("in.cod", std::span(data, size));
    coddump::DumpCodFile(file, fuzzsupport::Scratch() / "in.cod.txt", listing);
    return 0;
}
