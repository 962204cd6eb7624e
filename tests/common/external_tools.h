// Test support for checking our output against public tools (gputils'
// gpdasm, GNU diff): a small Intel HEX writer of our own (kept apart from the
// product's readers), a runner that captures a program's output, and the
// parsing of gpdasm's lines into a mnemonic and operand values.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace qeltest {

// A disassembly reduced to what both tools must agree on.
struct TNormalised {
    std::string mnemonic;  // lower case
    std::vector<long> operands;
    bool operator==(const TNormalised&) const = default;
};

inline std::string ToString(const TNormalised& n) {
    std::string s = n.mnemonic;
    for (long v : n.operands) s += " " + std::to_string(v);
    return s;
}

inline void PrintTo(const TNormalised& n, std::ostream* os) { *os << ToString(n); }

inline std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

inline std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

inline std::vector<std::string> SplitOperands(const std::string& rest) {
    std::vector<std::string> ops;
    std::string cur;
    std::istringstream in(rest);
    while (std::getline(in, cur, ',')) {
        cur = Trim(cur);
        if (!cur.empty()) ops.push_back(cur);
    }
    return ops;
}

// Writes `bytes` (keyed by byte address) as Intel HEX with extended linear
// address records wherever the upper 16 bits change.
inline void WriteHexFile(const std::filesystem::path& file,
                         const std::map<uint32_t, uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    const auto record = [&out](uint16_t addr, uint8_t type, const std::vector<uint8_t>& data) {
        unsigned sum = data.size() + (addr >> 8) + (addr & 0xFF) + type;
        char buf[16];
        std::snprintf(buf, sizeof buf, ":%02X%04X%02X", unsigned(data.size()), addr, type);
        out << buf;
        for (uint8_t b : data) {
            std::snprintf(buf, sizeof buf, "%02X", b);
            out << buf;
            sum += b;
        }
        std::snprintf(buf, sizeof buf, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
        out << buf;
    };
    uint32_t upper = 0;
    auto it = bytes.begin();
    while (it != bytes.end()) {
        const uint32_t start = it->first;
        if ((start >> 16) != upper) {
            upper = start >> 16;
            record(0, 4, {uint8_t(upper >> 8), uint8_t(upper)});
        }
        std::vector<uint8_t> data;
        uint32_t next = start;
        while (it != bytes.end() && it->first == next && data.size() < 16 &&
               (next >> 16) == upper) {
            data.push_back(it->second);
            ++it;
            ++next;
        }
        record(static_cast<uint16_t>(start & 0xFFFF), 0, data);
    }
    out << ":00000001FF\r\n";
}

// 16-bit words, low byte first, from byte address `byteAddress` on.
inline void PutWords(std::map<uint32_t, uint8_t>& bytes, uint32_t byteAddress,
                     const std::vector<uint16_t>& words) {
    for (uint16_t w : words) {
        bytes[byteAddress++] = static_cast<uint8_t>(w);
        bytes[byteAddress++] = static_cast<uint8_t>(w >> 8);
    }
}

// Runs `program` (looked up on PATH) with `args`, its standard output going
// to `outFile`, and returns that output. Exit codes above `maxExit` fail.
inline std::string RunProgram(const std::string& program, const std::vector<std::string>& args,
                              const std::filesystem::path& outFile, int maxExit = 0) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error(program + " cannot be started");
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > maxExit)
        throw std::runtime_error(program + " failed");
    std::ifstream in(outFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// gputils' disassembler.
inline std::string RunGpdasm(const std::vector<std::string>& args,
                             const std::filesystem::path& outFile) {
    return RunProgram("gpdasm", args, outFile);
}

// gpdasm's lines "addr:  word  mnemonic  op, op" keyed by address (bytes for
// PIC18, words for the other cores).
inline std::map<uint32_t, TNormalised> ParseGpdasm(const std::string& listing) {
    std::map<uint32_t, TNormalised> result;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        char* end = nullptr;
        const unsigned long addr = std::strtoul(line.c_str(), &end, 16);
        if (end != line.c_str() + colon) continue;
        std::istringstream fields(line.substr(colon + 1));
        std::string word, mnemonic;
        fields >> word >> mnemonic;
        std::string rest;
        std::getline(fields, rest);
        TNormalised n{Lower(mnemonic), {}};
        for (const std::string& op : SplitOperands(rest))
            n.operands.push_back(std::strtol(op.c_str(), nullptr, 0));
        result[static_cast<uint32_t>(addr)] = n;
    }
    return result;
}

}  // namespace qeltest
