// 24-bit (dsPIC and PIC24) instruction texts of the hex disassembler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qeldasm {

struct T24BitLine {
    uint32_t programCounter = 0;
    uint32_t word = 0;
    std::string text;
};

// The listing lines of one instruction word at `programCounter`: none for
// the first word of CALL, GOTO or DO (held in `pending`, 0 when none), two
// when its second word completes it (the first word's line, then the second
// word as "NOP"), else one. Start each listing with `pending` 0.
std::vector<T24BitLine> Decode24BitWord(uint32_t programCounter, uint32_t word, uint32_t& pending);

// The text of one word that is not part of a two-word instruction.
std::string Decode24BitText(uint32_t programCounter, uint32_t word);

}  // namespace qeldasm
