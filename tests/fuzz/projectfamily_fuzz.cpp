// The family a project's options name, as the IDE and zuvc read it: the
// first input byte is a device family, the rest the [Target Data]
// OptionString. Opened in the IDE and built by zuvc, the project compiles
// with one compiler, or, when its options name none, with each program's
// own; written over by a wizard for that family, it names the family's
// compiler to both, its other lines kept.
#include <cstdint>
#include <string>

#include "cmdline/zuvcmain_model.h"
#include "cmdline/zuvcopts.h"
#include "compiler/compilertable.h"
#include "ide/shell/qelmnew_model.h"
#include "platform/inifile.h"
#include "tests/fuzz/idefuzz.h"

using fuzzsupport::Expect;

namespace {

// The compiler the IDE and zuvc take for the project; both agree, or each
// keeps its own when the options name none. The IDE's when they agree.
std::string OneCompiler(const std::string& pjt) {
    fuzzsupport::TIde ide(fuzzsupport::Scratch() / "qel.ini");
    const std::string before = ide.model.CompilerShortName();
    Expect(ide.model.doopenproject(pjt) >= 0);
    const std::string qel = ide.model.CompilerShortName();
    zuvc::ResetOptions();
    const std::string ownDefault = zuvc::Options().Family;
    const std::string zuvc = zuvc::BuildCompiler(pjt);
    Expect(qel == before ? zuvc == ownDefault || zuvc == qel : zuvc == qel);
    return qel;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietUi();
    const fuzzsupport::TInScratch inScratch;
    fuzzsupport::TInput in(data, size);
    const uint8_t family = in.Byte();
    fuzzsupport::WriteFile("prog.c", "void main(void) {}\r\n");
    const std::string pjt =
        fuzzsupport::WriteFile("prog.pjt",
                               "[Target Data]\r\nFileList=prog.c\r\nOptionString=" + in.RestText() +
                                   "\r\n[Units]\r\nCount=1\r\n" + "1=prog.c (main)\r\n")
            .string();
    OneCompiler(pjt);

    // A wizard's project for a part of that family, over this one.
    const std::string base = (fuzzsupport::Scratch() / "prog").string();
    std::string target, text;
    try {
        if (!qelmnew::PartProjectFileText(base, "c", 0x877A, family, "", false, target, text))
            std::abort();  // the project is there
    } catch (const std::exception&) {
        return 0;  // one too large to be read is refused
    }
    Expect(target == pjt);
    fuzzsupport::WriteFile("prog.pjt", text);
    const platform::TIniFile project(pjt);
    Expect(project.ReadString("PROJECT", "Processor", "") == "0x877A");
    Expect(project.ReadString("Units", "1", "") == "prog.c (main)");
    const std::string named = shell::FamilyCompiler(shell::DeviceFamilyLetter(family));
    const std::string compiler = OneCompiler(pjt);
    if (!named.empty()) Expect(compiler == named);
    return 0;
}
