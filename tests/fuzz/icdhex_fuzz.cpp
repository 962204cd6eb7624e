// An executive loaded into an ICD style from a HEX file: the first input
// byte picks the packing, the next two the first address and the fourth the
// length of the range; the rest is the file. A load takes at most the range,
// touches nothing of the record but its image and, when it fails, nothing
// at all.
#include <stdexcept>

#include "common/devicerecord.h"
#include "partedit/ceicd_model.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const bool packed24 = data[0] & 1;
    const uint32_t first = uint32_t(data[1] << 8 | data[2]) * 2;
    const uint32_t length = uint32_t(data[3]) * 16;
    auto file = fuzzsupport::WriteFile("in.hex", std::span(data + 4, size - 4));

    pc_chipr::TIcdRecord rec;
    for (size_t i = 0; i < pc_chipr::kRecordSize; ++i) rec.SetU8(i, uint8_t(i * 7));
    const pc_chipr::TIcdRecord before = rec;
    std::string trace;
    try {
        const int count = partedit::LoadIcdImage(file, rec, first, length, packed24, trace);
        fuzzsupport::Expect(count >= 0 && uint32_t(count) <= length);
        fuzzsupport::Expect(count <= int(pc_chipr::TIcdRecord::kImageSize));
    } catch (const std::exception&) {
        fuzzsupport::Expect(rec == before);
    }
    pc_chipr::TIcdRecord outside = rec;
    for (size_t i = 0; i < pc_chipr::TIcdRecord::kImageSize; ++i)
        outside.SetImage(i, before.Image(i));
    fuzzsupport::Expect(outside == before);
    return 0;
}
