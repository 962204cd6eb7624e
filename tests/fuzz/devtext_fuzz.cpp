// Our device text, as the build turns data/devices into devices.dat: what
// parses must print as text that parses to the same records, and encode.
#include <cstdlib>
#include <string>

#include "data/tools/devtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    devtext::TDatabase db;
    try {
        devtext::Parse(text, "in.txt", db);
    } catch (const devtext::EDevTextError&) {
        return 0;
    }
    std::string printed = devtext::Print(db);
    devtext::TDatabase back;
    devtext::Parse(printed, "printed.txt", back);
    if (back.records.size() != db.records.size()) std::abort();
    for (size_t i = 0; i < db.records.size(); ++i)
        if (!(back.records[i] == db.records[i])) std::abort();
    try {
        devtext::Encode(db);
    } catch (const devtext::EDevTextError&) {
    }
    return 0;
}
