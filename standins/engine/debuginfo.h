// The script's facts about the C program resolved against the assembled
// image: C lines at their code addresses, the identifier table, functions
// with their code ranges, and the mixed C and assembly listing. The listing,
// COD and COFF writers all work from this one description, so the three
// files agree line for line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "standins/engine/debugscript.h"
#include "standins/engine/gpasmimage.h"

namespace engine {

constexpr std::size_t kIdentifierRecordSize = 19;
constexpr uint16_t kFirstIdentifier = 24;  // numbers below are the built-in types
// The name of an identifier that has none (a further array dimension).
constexpr const char* kNoName = "??32767";

enum : uint8_t { kKindVar = 2, kKindProc = 4, kKindPara = 6, kKindSubs = 7 };
enum : uint8_t { kAttr1Void = 0x20, kAttr1Array = 0x40 };
enum : uint8_t { kAttr2Char = 0x40 };

// One named thing of the program, as both debug files describe it.
struct TIdentifier {
    std::string name;
    uint16_t scope = 0;  // 0 global, else the number of its function
    uint16_t parent = 0;
    uint16_t type = 0;  // built-in type code
    uint16_t entries = 0;
    uint16_t location = 0;  // RAM byte address, bit address of a bit
    uint16_t bits = 0;
    uint8_t kind = 0, attr1 = 0, attr2 = 0;

    std::array<uint8_t, kIdentifierRecordSize> Record() const;
};

struct TSourceLine {
    int file = 0;
    uint16_t line = 0;
    uint32_t address = 0;
    int function = -1;  // index into TDebugInfo::functions of the function holding it
};

struct TFunctionInfo {
    std::string name;
    uint16_t ident = 0;           // its identifier number
    uint32_t start = 0, end = 0;  // first and last code address
    int file = 0;
    uint32_t cFirst = 0, cLast = 0;
    TCType returns;
};

struct TGlobal {
    std::string name;
    TCType type;
    std::vector<uint16_t> dims;
    uint32_t address = 0;
    int bit = 0;
};

enum class TListKind { Text, CLine, Code };

// One line of the listing after its header.
struct TListLine {
    TListKind kind = TListKind::Text;
    int file = 0;          // a C file's index, or gpasm's number of an image file
    uint32_t line = 0;     // line in that file
    uint32_t address = 0;  // code address of CLine and Code lines
    std::string text;
};

struct TDebugError {
    int scriptLine = 0;
    std::string text;
};

struct TDebugInfo {
    std::vector<std::string> cFiles;
    std::vector<TSourceLine> lines;        // C lines with code, by address
    std::vector<TIdentifier> identifiers;  // numbered from kFirstIdentifier
    std::vector<TFunctionInfo> functions;
    std::vector<TGlobal> globals;
    std::vector<std::string> listHeader;  // lines before the first TListLine
    std::vector<TListLine> listing;
    std::vector<std::string> imageFiles;  // gpasm's file names by number
    bool byteAddressed = false;
    int pointerBits = 8;
    std::string part;

    // The list file's line number of listing[i].
    uint32_t ListLineOf(std::size_t i) const {
        return static_cast<uint32_t>(listHeader.size() + i + 1);
    }
};

// Resolves the script against the image. title is the first line of the
// listing. What cannot be resolved is added to errors.
TDebugInfo ResolveDebugInfo(const TDebugScript& script, const TImage& image,
                            const std::string& title, std::vector<TDebugError>& errors);

// The listing as text, CR LF line ends.
std::string ListingText(const TDebugInfo& info);

}  // namespace engine
