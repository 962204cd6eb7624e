// The PIC Wizard's Analog page over any A/D lines of QEL.HT. The input's
// first three bytes are the result width, which check boxes are checked
// and the choices selected, the rest the lines. Every list keeps its names
// beside its captions, captions and names keep their cuts, the page writes
// whole lines and its pins stay among the device's; the names of the
// choices are read as the code's names.
#include <string>
#include <vector>

#include "common/icdtext.h"
#include "ide/wizards/qelwizard_model.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Expect;

namespace {

bool Closed(const std::string& text) {
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = text.substr(start, end - start);
        if (line.size() < 2 || line.compare(line.size() - 2, 2, ");") != 0) return false;
    }
    return start == text.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietUi();
    static wizards::TPicWizard w([] { return std::string("/nonexistent/qel.ini"); });
    fuzzsupport::TInput in(data, size);
    w.record.SetAdcChannels(8);
    w.record.SetAdcBits(in.Byte());
    const uint8_t checks = in.Byte();
    const uint8_t picks = in.Byte();
    w.pins.Clear();
    w.pins.AddPortPins('A', 0x3F);
    w.pins.AddPortPins('B', 0xFF);

    wizards::TAnalogPage& a = w.analog;
    a = wizards::TAnalogPage();
    wizards::LoadAnalogOptions(w, icd::SplitLines(in.RestText()));
    Expect(a.adcclock.items.size() == a.clockNames.size());
    Expect(a.adctad.items.size() == a.tadNames.size());
    Expect(a.adcrange.items.size() == a.rangeNames.size());
    Expect(a.adc_pinsrb.items.size() == a.pinNames.size());
    Expect(a.checkBoxCount >= 0 && a.checkBoxCount <= 16);
    Expect(a.adcclock.items.empty() || a.adcclock.itemIndex >= 0);
    for (const auto& name : a.pinNames) Expect(name.size() <= 32);
    for (const auto& caption : a.adc_pinsrb.items) Expect(caption.size() <= 50);
    // The choices' names are the device header's, which no typed name may
    // take: each one that is a name is among the code's names.
    wizards::TCodeNames names;
    for (const auto* list : {&a.pinNames, &a.clockNames, &a.tadNames, &a.rangeNames})
        for (const auto& name : *list) names.AddCode(name);
    for (const auto* list : {&a.pinNames, &a.clockNames, &a.tadNames, &a.rangeNames})
        for (const auto& name : *list) Expect(!wizards::IsCName(name) || names.Contains(name));

    for (size_t i = 0; i < a.checkBoxes.size(); ++i)
        a.checkBoxes[i].checked = (checks >> (i % 8)) & 1;
    if (!a.adc_pinsrb.items.empty())
        a.adc_pinsrb.itemIndex = picks % int(a.adc_pinsrb.items.size());
    w.shownPage = 5;
    wizards::update_analog_page(w);
    Expect(Closed(wizards::AnalogPageCode(w, 3)));
    wizards::ReserveAnalogPins(w);
    Expect(w.pins.pins.size() == 14);
    for (const auto& pin : w.pins.pins) Expect(pin.identifiers.size() <= 150);
    return 0;
}
