// The device database reader on a devices.dat (the input, padded to whole
// blocks): the fuse name table, every search and walk, the ICD style
// records, and the dump of every record as our device text, which must
// read back as the same records.
#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/pc_chipr.h"
#include "data/tools/devtext.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

using namespace pc_chipr;

void ReadStyle(const TDeviceRecord& rec) {
    TIcdRecord icd(rec);
    icd.ImageBytes();
    for (int k = 0; k < TIcdRecord::kReadAlgorithmSlots; ++k) icd.ReadAlgorithm(k);
    for (int k = 0; k < TIcdRecord::kForcedFuses; ++k) FuseName(icd.ForcedFuse(k));
    icd.ToDeviceRecord();
}

// devdump: every record through the product's reader, printed as text.
void DumpAndReadBack(const std::string& path) {
    TDeviceDbFile file(path);
    devtext::TDatabase db;
    std::string names;
    ReadFuseNames(file, names);
    for (size_t start = 0; start < names.size();) {
        size_t zero = names.find('\0', start);
        if (zero == std::string::npos) zero = names.size();
        db.fuseNames.push_back(names.substr(start, zero - start));
        start = zero + 1;
    }
    while (!file.AtEnd()) {
        TDeviceRecord rec;
        ReadDeviceRecord(file, rec);
        db.records.push_back(rec);
    }
    std::string text;
    try {
        text = devtext::Print(db);
    } catch (const devtext::EDevTextError&) {
        return;  // a record the text cannot hold is refused whole
    }
    devtext::TDatabase back;
    try {
        devtext::Parse(text, "dump", back);
    } catch (const devtext::EDevTextError&) {
        return;  // names the text cannot tell apart (twice, or blank)
    }
    if (back.records.size() != db.records.size()) std::abort();
    for (size_t i = 0; i < db.records.size(); ++i)
        if (!(back.records[i] == db.records[i])) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    bytes.resize((size + kBlockSize - 1) / kBlockSize * kBlockSize, 0);
    std::string path = fuzzsupport::WriteFile("devices.dat", std::span<const uint8_t>(bytes));
    SetDeviceDb(path);
    try {
        std::string names;
        LoadFuseNames(names);
        for (uint16_t i = 0; i < 8; ++i) FuseName(i);
        FuseName(0xFFFF);
        TDeviceRecord rec;
        FindDevice("PIC16F877A", rec);
        for (const char* key : {"@#0", "@#2", "@#3", "@#00007", "@#99999", "@#x"}) {
            try {
                FindDevice(key, rec);
            } catch (const EConvertError&) {
            }
        }
        for (uint8_t style : {0, 1, 2, 26, 27, 52, 53})
            if (FindIcdRecord(style, rec)) ReadStyle(rec);
        EnumerateChips(
            [](TDeviceRecord& r, void*) {
                for (uint8_t e = 0; e <= kMaxFuseEntries + 1; ++e) {
                    FuseMask(r, e);
                    FuseValue(r, e);
                    FuseName(FuseNameIndex(r, e));
                }
                r.ProgramSize();
                r.DataEeBytes();
                r.DataSheet();
                for (char port : std::string_view("ABCDEFGHJK")) r.PortMask(port);
                return true;
            },
            0xFF, nullptr);
        std::vector<std::string> list;
        ListDevices(list, 0xFF, 0x877A);
        DumpAndReadBack(path);
    } catch (const EDeviceDbError&) {
    }
    return 0;
}
