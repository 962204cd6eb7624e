// The editor's file load and the open command's binary-file check, over the
// input as a file. The check looks at the first 1024 bytes only; a loaded
// text saved and loaded again gives the same lines.
#include <algorithm>

#include "ide/editor/editorbase.h"
#include "ide/shell/qelmain_model.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = fuzzsupport::WriteFile("in.c", std::span(data, size));
    const bool binary = std::any_of(data, data + std::min<size_t>(size, 1024),
                                    [](uint8_t c) { return c == 0 || c >= 128; });
    Expect(shell::IsBinaryFile(file.string()) == binary);

    editor::TEditorBase loaded;
    loaded.LoadFromFile(file);
    Expect(loaded.LineCount() >= 1);
    const auto copy = fuzzsupport::Scratch() / "copy.c";
    loaded.SaveToFile(copy);
    editor::TEditorBase again;
    again.LoadFromFile(copy);
    Expect(again.LineCount() == loaded.LineCount());
    for (int line = 1; line <= loaded.LineCount(); ++line)
        Expect(again.Line(line) == loaded.Line(line));
    return 0;
}
