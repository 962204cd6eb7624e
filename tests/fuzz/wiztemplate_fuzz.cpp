// The wizard template reader over any QEL.HT. The input's first five bytes
// make the device (family, CAN kind, A/D byte, device ID), the text up to
// the first line end is the section key, the rest the file. A section is
// read whole or, on a damaged marker, not at all; a kept line is never
// longer than the file's line.
#include <string>
#include <vector>

#include "common/icdtext.h"
#include "ide/wizards/wizfiles.h"
#include "ide/wizards/wiztemplate.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::TInput in(data, size);
    pc_chipr::TDeviceRecord rec;
    rec.SetFamily(static_cast<pc_chipr::TDeviceFamily>(in.Byte() & 7));
    rec.SetCanBus(in.Byte());
    rec.SetAdcChannels(in.Byte());
    rec.SetCDeviceId(in.U16());
    const std::string text = in.RestText();
    const size_t end = text.find('\n');
    const std::string key = text.substr(0, end);
    const std::vector<std::string> lines =
        icd::SplitLines(end == std::string::npos ? std::string() : text.substr(end + 1));

    std::vector<std::string> list = {"before"};
    try {
        wizards::ReadTemplateSection(rec, lines, list, key);
    } catch (const wizards::EWizardFileError&) {
        Expect(list.size() == 1);
        return 0;
    }
    Expect(list.front() == "before");
    Expect(list.size() <= lines.size() + 1);
    size_t longest = 0;
    for (const auto& line : lines) longest = std::max(longest, line.size());
    for (const auto& kept : list) Expect(kept.size() <= std::max(longest, size_t(6)));
    return 0;
}
