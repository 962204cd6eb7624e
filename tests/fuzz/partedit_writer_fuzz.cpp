// The device database editor on a devices.dat (the input, padded to whole
// blocks): the ICD style walk, a fuse name added, records appended and
// rewritten where the last search left its position, and a device loaded
// into the editors' model and saved; and the selection tool's walk over it.
// Every write leaves whole blocks and the record written where the writer
// says it is.
#include <string>
#include <vector>

#include "partedit/ceedit_model.h"
#include "partedit/cesel_model.h"
#include "partedit/pc_chipr_writer.h"
#include "platform/atomicfile.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

using namespace pc_chipr;

void ExpectWholeBlocksAndRecordAt(const std::string& path, const TDeviceRecord& written) {
    std::error_code ec;
    fuzzsupport::Expect(std::filesystem::file_size(path, ec) % kBlockSize == 0);
    TDeviceDbFile file(path);
    file.Seek(LastPosition());
    TDeviceRecord back;
    ReadDeviceRecord(file, back);
    for (size_t i = 0; i < kBlockSize; ++i)
        fuzzsupport::Expect(back.Bytes()[i] == written.Bytes()[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietUi();
    std::vector<uint8_t> bytes(data, data + size);
    bytes.resize((size + kBlockSize - 1) / kBlockSize * kBlockSize, 0);
    const std::string path = fuzzsupport::WriteFile("devices.dat", std::span<const uint8_t>(bytes));
    SetDeviceDb(path);
    // The selection tool's walk with every family and no filter to stop a
    // record early: each row's texts stay within their 80 characters.
    partedit::TSelectionModel selection;
    partedit::TSelectionFilters& f = selection.Filters();
    f.klym = f.nimbo = true;
    f.skipObsolete = false;
    selection.Rebuild();
    for (const auto& row : selection.Rows())
        for (const auto& text : row.texts) fuzzsupport::Expect(text.size() <= 80);
    try {
        std::vector<std::string> chips;
        EnumerateIcdRecords([](TDeviceRecord& r, void*) { return r.Name().size() != 6; }, nullptr);
        EnumerateChips(
            [&](TDeviceRecord& r, void*) {
                chips.push_back(r.Name());
                return chips.size() < 4;
            },
            0x7F, nullptr);
        try {
            AddFuseName("FUZZFUSE");
        } catch (const EDeviceDbError&) {
        }
        TDeviceRecord rec;
        rec.SetName("NEWPART");
        AppendDevice(rec);
        ExpectWholeBlocksAndRecordAt(path, rec);
        rec.SetSecondBlock(1);
        rec.MarkContinuation();
        AppendDevice(rec);
        ExpectWholeBlocksAndRecordAt(path, rec);
        for (const std::string& name : chips) {
            if (!FindDevice(name, rec)) continue;
            rec.SetSecondBlock(rec.SecondBlock() ? 0 : 1);
            UpdateDevice(rec);
            ExpectWholeBlocksAndRecordAt(path, rec);
            partedit::TDeviceEditModel model(rec.Family() == TDeviceFamily::Pic24Bit
                                                 ? partedit::TEditorKind::Dsp
                                                 : partedit::TEditorKind::Device);
            if (model.Load(name)) model.Save(46000.5);
        }
    } catch (const EDeviceDbError&) {
    } catch (const platform::EFileWriteError&) {
    }
    return 0;
}
