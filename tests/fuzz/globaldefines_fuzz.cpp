// The Global Defines file (.def): its "#define" lines fill the rows. What
// the rows hold is written out again and read back the same.
#include "ide/editor/qeldef_model.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = fuzzsupport::WriteFile("in.def", std::span(data, size));
    editor::TDefinesModel model;
    model.LoadDefFile(file);
    model.enabled = true;
    model.GlobalDefinesText();

    // Rows without a name are not written, so those after them move up;
    // a name is written as it is compiled.
    editor::TDefinesModel named;
    size_t count = 0;
    for (const auto& row : model.rows)
        if (!row.name.empty()) named.rows[count++] = row;
    const auto copy = fuzzsupport::Scratch() / "copy.def";
    model.SaveDefFile(copy);
    editor::TDefinesModel again;
    again.LoadDefFile(copy);
    for (size_t i = 0; i < named.rows.size(); ++i) {
        Expect(again.rows[i].name == (named.rows[i].name.empty()
                                          ? std::string()
                                          : editor::NormalizeDefineName(named.rows[i].name)));
        Expect(again.rows[i].value == named.rows[i].value);
    }
    return 0;
}
