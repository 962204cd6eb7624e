// The tokens of a C text as a compiler reads them, for checking that a
// rewrite of a source changed its layout only: white space goes, the words
// named (keywords) compare in upper case, and a comment is its text without
// white space. A literal ends at its quote or at the end of its line, unless
// a backslash carries it on; unclosed tells when one ends unclosed (the text
// is no C, and where such a literal ends is a matter of opinion).
#pragma once

#include <algorithm>
#include <cctype>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qeltest {

inline std::vector<std::string> CTokens(const std::string& text,
                                        std::span<const std::string_view> upperWords,
                                        bool* unclosed = nullptr) {
    static const char* const puncts[] = {"<<=", ">>=", "...", "->", "++", "--", "<<", ">>",
                                         "<=",  ">=",  "==",  "!=", "&&", "||", "+=", "-=",
                                         "*=",  "/=",  "%=",  "&=", "^=", "|=", "##"};
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    auto alnum = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    };
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    std::vector<std::string> tokens;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        const char next = i + 1 < n ? text[i + 1] : 0;
        if (space(c)) {
            ++i;
        } else if (c == '/' && (next == '/' || next == '*')) {
            size_t end = next == '/' ? text.find('\n', i) : text.find("*/", i + 2);
            end = end == std::string::npos ? n : end + (next == '/' ? 0 : 2);
            std::string comment;
            for (size_t k = i; k < end; ++k)
                if (!space(text[k])) comment += text[k];
            tokens.push_back(comment);
            i = end;
        } else if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < n && text[j] != c && text[j] != '\n') j += text[j] == '\\' ? 2 : 1;
            const bool closed = j < n && text[j] == c;
            if (!closed && unclosed != nullptr) *unclosed = true;
            j = std::min(j + (closed ? 1 : 0), n);
            tokens.push_back(text.substr(i, j - i));
            i = j;
        } else if (digit(c) || (c == '.' && digit(next))) {
            size_t j = i + 1;
            while (j < n && (alnum(text[j]) || text[j] == '.' ||
                             ((text[j] == '+' || text[j] == '-') &&
                              std::strchr("eEpP", text[j - 1]) != nullptr)))
                ++j;
            tokens.push_back(text.substr(i, j - i));
            i = j;
        } else if (alnum(c)) {
            size_t j = i;
            while (j < n && alnum(text[j])) ++j;
            std::string word = text.substr(i, j - i);
            std::string upper = word;
            for (char& u : upper)
                u = static_cast<char>(std::toupper(static_cast<unsigned char>(u)));
            if (std::find(upperWords.begin(), upperWords.end(), upper) != upperWords.end())
                word = upper;
            tokens.push_back(word);
            i = j;
        } else {
            size_t len = 1;
            for (const char* p : puncts)
                if (text.compare(i, std::strlen(p), p) == 0) {
                    len = std::strlen(p);
                    break;
                }
            tokens.push_back(text.substr(i, len));
            i += len;
        }
    }
    return tokens;
}

}  // namespace qeltest
