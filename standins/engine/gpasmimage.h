// The assembled image as gpasm describes it in its COD file: the program
// memory it fills and, line by line in the order of its listing, which
// source line put code at which address.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace engine {

struct TImageLine {
    int file = 0;  // gpasm's number of the file
    uint32_t line = 0;
    bool code = false;
    uint32_t address = 0;  // code address: program words, bytes on PIC18
    uint32_t size = 0;     // code addresses the line fills
};

struct TImage {
    bool byteAddressed = false;          // PIC18: code addresses count bytes
    std::vector<std::string> files;      // gpasm's file names by number
    int imageFile = -1;                  // the number of the image itself
    std::vector<TImageLine> lines;       // in the order of gpasm's listing
    std::map<uint32_t, uint8_t> memory;  // byte address to byte, filled bytes only
    std::string processor;               // as gpasm names it ("16f877a")

    uint32_t ByteAddress(uint32_t codeAddress) const {
        return byteAddressed ? codeAddress : codeAddress * 2;
    }
    // The code address of a program word's first byte.
    uint32_t CodeAddress(uint32_t byteAddress) const {
        return byteAddressed ? byteAddress : byteAddress / 2;
    }
    // The first line of the image at or after line that holds code.
    const TImageLine* CodeFrom(uint32_t line) const;
};

// Reads the COD that gpasm wrote for image. Throws std::runtime_error
// saying what is wrong with it.
TImage ReadGpasmCod(const std::filesystem::path& cod, const std::filesystem::path& image);

}  // namespace engine
