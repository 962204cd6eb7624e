// What the script beside a source says about the C program the stand-in
// pretends to have compiled: its files, which assembly line of the image each
// C line became, and its typed variables and functions. The stand-in still
// compiles no C: these facts are what a real engine would know.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// A C type of our compilers, as the debug files code it.
struct TCType {
    uint16_t code = 0;  // built-in type code: 1 a bit, 8-14 (0 for void)
    bool isChar = false;
    bool IsBit() const { return code == 1; }
    // Size of one element in bits.
    uint16_t Bits() const;
};

struct TScriptVariable {
    TCType type;
    std::string name;
    std::vector<uint16_t> dims;  // array dimensions, outermost first
    uint32_t address = 0;        // RAM byte address
    int bit = 0;                 // bit of a 1-bit variable
    int scriptLine = 0;
};

struct TScriptFunction {
    TCType returns;
    std::string name;
    int file = 0;                        // index into TDebugScript::files
    uint32_t cFirst = 0, cLast = 0;      // its C lines, header to closing brace
    uint32_t asmFirst = 0, asmLast = 0;  // the image lines holding its code
    std::vector<TScriptVariable> params, locals;
    int scriptLine = 0;
};

struct TScriptLine {
    int file = 0;
    uint32_t cLine = 0;
    uint32_t asmLine = 0;  // line of the image where its code starts
    int scriptLine = 0;
};

struct TDebugScript {
    // C files, absolute; [0] the source. Names in the script are relative to
    // the source's folder.
    std::vector<std::string> files;
    int currentFile = 0;
    std::vector<TScriptLine> lines;
    std::vector<TScriptVariable> globals;
    std::vector<TScriptFunction> functions;
    std::string part;     // the target part's name
    int pointerBits = 8;  // width of a data pointer

    explicit TDebugScript(const std::filesystem::path& source);

    // True when the script says anything about the C program.
    bool DescribesC() const { return !lines.empty() || !globals.empty() || !functions.empty(); }
};

// Takes one script command of the debug side. False when word is not one of
// them; otherwise true, with error set when the line is malformed.
bool ParseDebugCommand(const std::string& word, const std::string& rest, int scriptLine,
                       TDebugScript& script, std::string& error);

}  // namespace engine
