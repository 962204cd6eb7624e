// qel.ini's recent lists, toolbars and keys as the main window and the
// Customize window read them: [MRU] and [MRUP], what every toolbar item
// shows and where every toolbar stands, and each [Shortcuts] value's key
// names, which must name again the keys they load as.
#include <cstdint>
#include <cstdlib>

#include "ide/editor/qeltools.h"
#include "ide/editor/qeltools_model.h"
#include "ide/shell/qelrecent_model.h"
#include "platform/inifile.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const platform::TIniFile ini(fuzzsupport::WriteFile("qel.ini", std::span(data, size)));
    for (const char* section : {"MRU", "MRUP"}) {
        shell::TRecentList list;
        list.Load(ini, section);
        fuzzsupport::Expect(list.Count() >= 0 && list.Count() <= shell::TRecentList::kSize);
    }
    for (const char* toolbar : editor::kCustomToolbars) {
        // Within the window system's 16-bit coordinates, which a row of
        // docked toolbars adds up.
        const editor::TToolbarPlace p = editor::ReadToolbarPlace(ini, editor::IniItemName(toolbar));
        for (int coordinate : {p.left, p.top})
            fuzzsupport::Expect(coordinate >= -32768 && coordinate <= 32767);
        for (int size : {p.width, p.height}) fuzzsupport::Expect(size >= 0 && size <= 32767);
        editor::StoredVisible(ini, toolbar);
    }
    for (const auto& [key, value] : ini.ReadSectionValues("Shortcuts")) {
        editor::StoredVisible(ini, key);
        for (const std::string& name : editor::SplitShortcutNames(value)) {
            const QKeySequence key = editor::KeyFromName(name);
            const std::string again = editor::KeyName(key);
            fuzzsupport::Expect(editor::KeyFromName(again) == key);
        }
    }
    return 0;
}
