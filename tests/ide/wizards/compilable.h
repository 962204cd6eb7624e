// What a compiler needs of a project a wizard wrote, checked on its texts:
// every pin name a line or a driver uses is a pin of the part or
// #defined, one watchdog keyword among the fuses, no line ending in a
// comma and no empty operand; and, as the compiler reads names without
// case, each #defined name or stream name a C name, no keyword of the
// compiler, given once, not a pin's own PIN_ name, and met elsewhere in the
// code only where a pin is named.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ide/editor/syntaxcoloring.h"

namespace wizardtest {

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The names a #FUSES line or lines give, in order.
inline std::vector<std::string> FuseNames(const std::string& header) {
    std::vector<std::string> names;
    for (const std::string& line : Lines(header)) {
        // The SX Wizard writes the directive in lower case.
        if (line.rfind("#FUSES ", 0) != 0 && line.rfind("#fuses ", 0) != 0) continue;
        const std::string rest = line.substr(7, line.find('\t') - 7);
        size_t start = 0;
        for (;;) {
            const size_t comma = rest.find(',', start);
            std::string name = rest.substr(start, comma - start);
            name.erase(0, name.find_first_not_of(' '));
            name.erase(name.find_last_not_of(' ') + 1);
            names.push_back(name);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    return names;
}

// pins: the part's pin names ("A0"); driverNames: the identifiers the
// checked drivers ask for.
inline std::string Upper(std::string text) {
    for (char& ch : text) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

// The names the code gives: the #defines of the header and the stream
// names; each checked as the compiler takes names.
inline void ExpectNamesOnce(const std::string& header, const std::string& main,
                            const std::set<std::string>& pins, const std::string& what) {
    // Each name with the header's line that gives it.
    std::vector<std::pair<std::string, size_t>> given;
    const std::vector<std::string> headerLines = Lines(header);
    for (size_t k = 0; k < headerLines.size(); ++k) {
        const std::string& line = headerLines[k];
        if (line.rfind("#define ", 0) == 0)
            given.emplace_back(line.substr(8, line.find(' ', 8) - 8), k);
        for (size_t at = line.find("stream="); at != std::string::npos;
             at = line.find("stream=", at + 1))
            given.emplace_back(line.substr(at + 7, line.find_first_of(",)", at) - at - 7), k);
    }
    std::map<std::string, size_t> seen;
    for (const auto& [name, givenAt] : given) {
        const std::string upper = Upper(name);
        EXPECT_TRUE(!name.empty() &&
                    (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
            << what << ": " << name;
        for (const char ch : name)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')
                << what << ": " << name;
        for (const std::string_view keyword : editor::BuiltInKeywords())
            EXPECT_NE(upper, keyword) << what << ": a keyword";
        EXPECT_TRUE(seen.emplace(upper, givenAt).second) << what << ": " << name << " given twice";
        for (const std::string& pin : pins)
            EXPECT_NE(upper, "PIN_" + pin) << what << ": the header's own name";
    }
    // Past its #define (or the #use line that names a stream) a name stands
    // only where a pin is named; the lines before it the name cannot reach.
    const std::vector<std::string> mainLines = Lines(main);
    for (const std::vector<std::string>* lines : {&headerLines, &mainLines}) {
        for (size_t k = 0; k < lines->size(); ++k) {
            const std::string& line = (*lines)[k];
            const size_t past = lines == &headerLines ? k : headerLines.size();
            if (line.rfind("#define ", 0) == 0 || line.rfind("#include", 0) == 0) continue;
            const std::string code = line.substr(0, line.find("//"));
            for (size_t i = 0; i < code.size();) {
                if (!std::isalpha(static_cast<unsigned char>(code[i])) && code[i] != '_') {
                    ++i;
                    continue;
                }
                size_t j = i;
                while (j < code.size() &&
                       (std::isalnum(static_cast<unsigned char>(code[j])) || code[j] == '_'))
                    ++j;
                const std::string word = Upper(code.substr(i, j - i));
                if (const auto at = seen.find(word); at != seen.end() && at->second < past) {
                    const size_t eq = code.rfind('=', i);
                    const size_t start = code.find_last_of("(,", eq) + 1;
                    const std::string option = code.substr(start, eq == i - 1 ? eq - start : 0);
                    EXPECT_TRUE(option == "xmit" || option == "rcv" || option == "enable" ||
                                option == "sda" || option == "scl" || option == "stream")
                        << what << ": " << word << " in " << line;
                }
                i = j;
            }
        }
    }
}

inline void ExpectCompilable(const std::string& header, const std::string& main,
                             const std::set<std::string>& pins,
                             const std::vector<std::string>& driverNames, const std::string& what) {
    ExpectNamesOnce(header, main, pins, what);
    std::set<std::string> defined;
    for (const std::string& line : Lines(header))
        if (line.rfind("#define ", 0) == 0) defined.insert(line.substr(8, line.find(' ', 8) - 8));
    const auto known = [&](const std::string& name) {
        return defined.count(name) != 0 ||
               (name.size() == 6 && name.rfind("PIN_", 0) == 0 && pins.count(name.substr(4)) != 0);
    };
    for (const std::string& name : driverNames)
        EXPECT_TRUE(defined.count(name))
            << what << ": a driver's pin " << name << " is not defined";
    for (const std::string* text : {&header, &main}) {
        for (const std::string& line : Lines(*text)) {
            for (const char* key : {"xmit=", "rcv=", "enable=", "sda=", "scl="}) {
                const size_t at = line.find(key);
                if (at == std::string::npos) continue;
                const size_t from = at + std::string(key).size();
                const std::string name = line.substr(from, line.find_first_of(",)", from) - from);
                EXPECT_TRUE(known(name)) << what << ": " << name << " in " << line;
            }
            for (const char* empty : {"=)", "=,", "(,", ",)", "||", "(|", "|)", "0x)", "0x,"})
                EXPECT_EQ(line.find(empty), std::string::npos) << what << ": " << line;
            const size_t end = line.find_last_not_of(' ');
            EXPECT_TRUE(end == std::string::npos || line[end] != ',') << what << ": " << line;
        }
    }
    const std::vector<std::string> fuses = FuseNames(header);
    const auto watchdogs = std::count_if(fuses.begin(), fuses.end(), [](const std::string& f) {
        return f == "WDT" || f == "NOWDT" || f.rfind("WDT_", 0) == 0;
    });
    EXPECT_EQ(watchdogs, 1) << what << "\n" << header;
    for (const std::string& fuse : fuses) EXPECT_FALSE(fuse.empty()) << what << "\n" << header;
}

}  // namespace wizardtest
