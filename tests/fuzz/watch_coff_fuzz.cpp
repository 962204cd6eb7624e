// The watch library loading a COFF file (and writing its dump), then
// answering every kind of question from what it loaded.
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/watchfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto file = fuzzsupport::WriteFile("in.cof", std::span(data, size));
    if (ZUVWATCH_LOAD_COFF(file.c_str()) == ZUVWATCH_OK) watchfuzz::AskEverything();
    return 0;
}
