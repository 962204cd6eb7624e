// zuvc's BUILD= file: the first input byte picks a plain build list or a
// project file, the rest is the file. A build reads one object per unit and
// compiles no more units than it lists.
#include <string>

#include "cmdline/zuvcmain_model.h"
#include "compiler/buildunits.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietUi();
    fuzzsupport::TInput in(data, size);
    const bool project = in.Byte() & 1;
    const std::string file =
        fuzzsupport::WriteFile(project ? "prog.pjt" : "prog.bld", in.Rest()).string();
    std::string hexFile;
    zuvc::TStringList toCompile, objects;
    if (project) {
        zuvc::TStringList links;
        try {
            shell::CollectBuildUnits(file, hexFile, toCompile, false, objects, links);
        } catch (const std::runtime_error&) {
            return 0;
        }
    } else {
        // A project's text in a list ("[Units]") is refused by its reader.
        try {
            zuvc::ReadBuildList(file, hexFile, toCompile, objects);
        } catch (const std::runtime_error&) {
            return 0;
        }
        Expect(hexFile == (fuzzsupport::Scratch() / "prog.hex").string());
        for (const std::string& object : objects) Expect(object.ends_with(".o"));
    }
    Expect(toCompile.size() <= objects.size());
    return 0;
}
