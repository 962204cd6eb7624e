// The watch library loading a COD file, then answering every kind of
// question from what it loaded.
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/watchfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto file = fuzzsupport::WriteFile("in.cod", std::span(data, size));
    uint16_t result = ZUVWATCH_LOAD_COD(2, file.c_str());
    if (result == ZUVWATCH_OK || result == ZUVWATCH_COD_OLD_VERSION) watchfuzz::AskEverything();
    return 0;
}
