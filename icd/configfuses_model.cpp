#include "icd/configfuses_model.h"

namespace icd {

namespace {

std::vector<std::string> TabFields(const std::string& text) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\t', start);
        const std::string field = text.substr(start, end - start);
        if (!field.empty()) fields.push_back(field);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return fields;
}

}  // namespace

std::vector<std::string> ConfigWordLines(const std::string& raw) {
    const auto bytes = TabFields(raw);
    std::vector<std::string> lines;
    for (size_t i = 0; i < bytes.size(); i += 2)
        lines.push_back((i + 1 < bytes.size() ? bytes[i + 1] : std::string()) + bytes[i] + " ");
    return lines;
}

std::vector<std::string> FuseNameLines(const std::string& fuses) { return TabFields(fuses); }

}  // namespace icd
