// Wizards' projects through a C compiler. gcc -std=c99 -fsyntax-only
// stands for the PIC compiler, as a new user's check would: the lines only
// that compiler reads (#device, #FUSES, #use, #int_, #ZERO_RAM) are taken
// out, the device header is one made here and its built-in calls are
// declared. The header made here defines every name the wizard says the
// device header has (as the wizard's tables give them, upper case) and the
// names this code uses as they are written; the standard headers are the
// system's own. So a name OK let through that a header defines or declares
// breaks the compile, as it would the PIC compiler's.
#pragma once

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ide/wizards/wizpins.h"
#include "tests/ide/wizards/compilable.h"
#include "tests/support/runprogram.h"
#include "tests/support/tempdir.h"

namespace wizardtest {

struct TCProject {
    std::string what;
    std::string header, main;            // as the wizard writes them
    std::vector<std::string> constants;  // the device header's names
};

// The standard headers the Header Files page offers that the system has.
inline bool SystemHeader(const std::string& name) {
    static const std::set<std::string> headers = {"assert.h", "ctype.h",  "errno.h",  "float.h",
                                                  "limits.h", "locale.h", "math.h",   "setjmp.h",
                                                  "stdio.h",  "stddef.h", "stdlib.h", "string.h"};
    return headers.count(name) != 0;
}

namespace csyntax {

inline bool NameChar(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; }

// The file without what only the PIC compiler reads; its first line (the
// include of the device header or of the project's header) becomes first.
inline std::string Stripped(const std::string& text, const std::string& first,
                            std::set<std::string>& includes) {
    std::string out;
    bool top = true;
    for (const std::string& line : Lines(text)) {
        const std::string code = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        if (top) {
            out += first + "\n";
            top = false;
            continue;
        }
        bool picOnly = false;
        for (const char* directive : {"#device", "#FUSES", "#fuses", "#use", "#int_", "#ZERO_RAM"})
            if (code.rfind(directive, 0) == 0) picOnly = true;
        if (code.rfind("#include <", 0) == 0) includes.insert(code.substr(10, code.find('>') - 10));
        out += (picOnly ? std::string() : line) + "\n";
    }
    return out;
}

// The device header: the constants, and each call of main()'s statements
// declared as a function; names used otherwise in main() get a value too.
inline std::string DeviceHeader(const TCProject& p) {
    std::set<std::string> calls, used;
    for (const std::string& line : Lines(p.main)) {
        if (line.rfind("   ", 0) != 0) continue;
        for (size_t i = 0; i < line.size();) {
            size_t j = i;
            while (j < line.size() && NameChar(line[j])) ++j;
            if (j == i) {
                ++i;
                continue;
            }
            const std::string word = line.substr(i, j - i);
            if (!std::isdigit(static_cast<unsigned char>(word[0])))
                (j < line.size() && line[j] == '(' ? calls : used).insert(word);
            i = j;
        }
    }
    std::string text = "#define TRUE 1\n#define FALSE 0\n";
    int value = 2;
    std::set<std::string> defined = {"TRUE", "FALSE"};
    const std::set<std::string> constants(p.constants.begin(), p.constants.end());
    for (const std::set<std::string>* names : {&std::as_const(used), &constants})
        for (const std::string& name : *names)
            if (calls.count(name) == 0 && defined.insert(name).second)
                text += "#define " + name + " " + std::to_string(value++) + "\n";
    for (const std::string& call : calls) text += "int " + call + "();\n";
    return text;
}

}  // namespace csyntax

// The names a wizard says the device header has: every name of its code
// but the fuses, words of the #FUSES line only, which the header leaves to
// that line.
inline std::vector<std::string> DeviceHeaderNames(const wizards::TCodeNames& names) {
    std::vector<std::string> kept;
    for (const std::string& name : names.Names())
        if (Upper(names.LineOf(name)).rfind("#FUSES", 0) != 0) kept.push_back(name);
    return kept;
}

// Runs gcc over every project in dir; the compiler's messages, empty when
// every project compiles. noCompiler is set when there is no gcc to run.
inline std::string CompileAll(const std::vector<TCProject>& projects,
                              const std::filesystem::path& dir, bool& noCompiler) {
    namespace fs = std::filesystem;
    fs::create_directories(dir / "inc");
    noCompiler = qeltest::RunProgram({"gcc", "--version"}, dir).exitCode != 0;
    if (noCompiler) return {};
    std::vector<std::string> args = {"gcc", "-std=c99", "-fsyntax-only", "-Werror",
                                     // The interrupt handlers have no type.
                                     "-Wno-implicit-int", "-I", (dir / "inc").string()};
    std::string index;
    for (size_t k = 0; k < projects.size(); ++k) {
        const TCProject& p = projects[k];
        const fs::path folder = dir / ("p" + std::to_string(k));
        fs::create_directories(folder);
        std::set<std::string> includes;
        qeltest::WriteText(folder / "device.h", csyntax::DeviceHeader(p));
        qeltest::WriteText(folder / "x.h",
                           csyntax::Stripped(p.header, "#include \"device.h\"", includes));
        qeltest::WriteText(folder / "x.c", csyntax::Stripped(p.main, "#include \"x.h\"", includes));
        // The drivers and the compiler's own headers, as empty files.
        for (const std::string& name : includes)
            if (!SystemHeader(name)) qeltest::WriteText(dir / "inc" / name, "");
        args.push_back((folder / "x.c").string());
        index += folder.filename().string() + ": " + p.what + "\n";
    }
    const qeltest::TRun run = qeltest::RunProgram(args, dir, std::chrono::seconds(300));
    if (run.exitCode == 0) return {};
    std::string messages = run.out + run.err;
    if (messages.size() > 20000) messages.resize(20000);
    return index + messages;
}

}  // namespace wizardtest
