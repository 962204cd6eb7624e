// What the debugger asks the watch library after a load, through its
// exports: lines each way, functions and their starts, the call stack, the
// symbol lists and watches over the target's memory.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "abi/zuvwatch.h"

namespace watchfuzz {

// 256 bytes of RAM with a pattern; addresses past it cannot be read.
struct TTarget {
    std::array<uint8_t, 256> ram{};
    TTarget() {
        for (size_t i = 0; i < ram.size(); ++i) ram[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    static bool Read(void* context, uint32_t address, uint16_t count, uint8_t** data) {
        auto* t = static_cast<TTarget*>(context);
        if (count != 1 || address >= t->ram.size()) return false;
        *data = &t->ram[address];
        return true;
    }
};

inline std::string Evaluate(uint16_t fileNo, uint16_t line, const char* expr, uint16_t outLen,
                            uint32_t flags) {
    TTarget target;
    std::string out(outLen + 1u, '\0');
    ZUVWATCH_EVALUATE2(fileNo, line, expr, out.data(), outLen, flags, &TTarget::Read, &target);
    return out.c_str();
}

// The watches of the sample programs the seeds describe, and some that are
// wrong on purpose.
inline constexpr const char* kWatches[] = {
    "total",  "a + b * tmp", "&total",        "*(char*)0x20", "LIMIT",          "arr[1]",
    "pt.x",   "pp->y",       "sizeof(total)", "total = 5",    "(long)tmp << 3", "main",
    "nosuch", "str",         "name",          "o.inner.x",
};

inline void AskEverything() {
    for (uint8_t kind = 0; kind <= 3; ++kind) {
        for (uint16_t v : {0, 1, 3, 7, 40, 0x62, 0xFFFF}) {
            uint16_t fileNo = v % 3, line = v, listLine = v;
            uint32_t address = v;
            uint8_t exact = 0;
            ZUVWATCH_FIND_LINE(kind, &fileNo, &line, &listLine, &address, &exact);
        }
    }
    char name[ZUVWATCH_NAME_SIZE];
    char text[ZUVWATCH_TEXT_SIZE];
    for (uint32_t address : {0u, 0x10u, 0x28u, 0x50u, 0x300000u, 0xFFFFFFFFu}) {
        uint32_t end = 0;
        ZUVWATCH_FIND_FUNCTION(address, &end, name, text);
    }
    for (const char* function : {"main", "add", "isr", ""}) {
        uint32_t address = 0;
        ZUVWATCH_GET_FUNCTION_ADDR(function, &address);
    }
    for (uint16_t i = 0; i < 4; ++i) ZUVWATCH_GET_FILENAME(i, name);
    uint32_t first = 0, second = 0;
    ZUVWATCH_DEBUGGER_IO(&first, &second);

    TTarget target;
    const uint32_t stack[] = {0x0028, 0x0050, 0x0000, 0x1234};
    std::string out(400, '\0');
    ZUVWATCH_INTERPRET_STACK2(0x0030, 4, stack, out.data(), static_cast<uint16_t>(out.size()),
                              &TTarget::Read, &target);
    ZUVWATCH_INTERPRET_STACK(0x0030, 4, stack, out.data(), 40, target.ram.data(),
                             static_cast<uint16_t>(target.ram.size()));
    for (uint8_t flags : {0x01, 0x02, 0x04, 0x08, 0x0F}) {
        ZUVWATCH_GET_SYMBOL_LIST(0, 14, flags, out.data(), static_cast<uint16_t>(out.size()));
    }
    for (const char* watch : kWatches) {
        Evaluate(0, 14, watch, 200, 0);
        Evaluate(1, 3, watch, 12, ZUVWATCH_LINE_BREAKS | ZUVWATCH_WRAP | 8);
    }
    ZUVWATCH_EVALUATE(0, 14, "total + 1", out.data(), 100, 0, target.ram.data(), 16);
}

}  // namespace watchfuzz
