/*
 * Holds the defines rows and converts them to and from three forms. The compiler gets
 * tab-separated name=value text, the ini file gets a "defines" section of numbered D and V keys,
 * and .def files hold "#define name value" lines. Names are normalized on every output, but the
 * rows keep them as typed. Reading a .def file is size-checked and replaces the rows only once the
 * whole file has been read.
 */
#include "ide/editor/qeldef_model.h"

#include <cctype>
#include <fstream>
#include <stdexcept>

#include "platform/atomicfile.h"
#include "platform/filelimit.h"
#include "platform/inifile.h"

namespace editor {

namespace {

constexpr std::string_view kDefine = "#define ";

std::string ValueText(std::string value) {
    // A Tab ends a define in the compiler's text.
    for (char& c : value)
        if (c == '\t') c = ' ';
    return value;
}

}  // namespace

// Removes every blank and Tab, and puts "_" before a first character that is neither a letter nor
// "_"; for example "2 x" becomes "_2x".
std::string NormalizeDefineName(const std::string& name) {
    std::string r;
    for (char c : name)
        if (c != ' ' && c != '\t') r += c;
    // A name made only of blanks becomes "space".
    if (r.empty()) return "space";
    if (std::isalpha(static_cast<unsigned char>(r[0])) == 0 && r[0] != '_') r.insert(0, "_");
    return r;
}

// Rows with an empty name are skipped; for example {"A","1"} and {"b c","x\ty"} give "A=1\tbc=x
// y\t".
std::string TDefinesModel::GlobalDefinesText() const {
    std::string text;
    if (!enabled) return text;
    for (const auto& row : rows)
        if (!row.name.empty())
            text += NormalizeDefineName(row.name) + "=" + ValueText(row.value) + "\t";
    return text;
}

void TDefinesModel::LoadSettings(const platform::TIniFile& ini) {
    Clear();
    for (int n = 1; n <= kRows; ++n) {
        const std::string key = std::to_string(n);
        std::string name = ini.ReadString("defines", "D" + key, "");
        // Reading stops at the first empty D key, because SaveSettings packs the rows without
        // gaps.
        if (name.empty()) break;
        rows[size_t(n - 1)] = {std::move(name), ini.ReadString("defines", "V" + key, "")};
    }
}

// Numbers only the named rows from 1, so gaps in the grid close up in the ini file.
void TDefinesModel::SaveSettings(platform::TIniFile& ini) const {
    int n = 0;
    for (const auto& row : rows) {
        if (row.name.empty()) continue;
        ++n;
        ini.WriteString("defines", "D" + std::to_string(n), NormalizeDefineName(row.name));
        ini.WriteString("defines", "V" + std::to_string(n), row.value);
    }
    // An empty D key after the last row stops LoadSettings there, so a longer list saved earlier
    // is cut off; with 3 rows this clears D4 and V4.
    if (n < kRows) {
        ini.WriteString("defines", "D" + std::to_string(n + 1), "");
        ini.WriteString("defines", "V" + std::to_string(n + 1), "");
    }
}

void TDefinesModel::LoadDefFile(const std::filesystem::path& file) {
    platform::CheckFileSize(file, kMaxDefFileBytes, kDefFileKind);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open " + file.string());
    std::array<TDefineRow, kRows> loaded{};
    size_t count = 0;
    std::string line;
    while (count < loaded.size() && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Lines shorter than "#define " or with other text fail this test and are ignored.
        if (line.compare(0, kDefine.size(), kDefine) != 0) continue;
        // Blanks after the keyword are skipped; a define without a value
        // keeps its name. A Tab parts name and value as a blank does, as
        // it does for the compiler.
        size_t start = line.find_first_not_of(" \t", kDefine.size());
        // A bare "#define" yields a row with an empty name, which still counts toward the limit.
        if (start == std::string::npos) start = line.size();
        // For example "#define  FOO  12 3" gives the name "FOO" and the value "12 3".
        const size_t blank = line.find_first_of(" \t", start);
        if (blank == std::string::npos) {
            loaded[count++] = {line.substr(start), ""};
        } else {
            const size_t value = line.find_first_not_of(" \t", blank);
            loaded[count++] = {line.substr(start, blank - start),
                               value == std::string::npos ? "" : line.substr(value)};
        }
    }
    if (in.bad()) throw std::runtime_error("Cannot read " + file.string());
    // Reached only after a full read, so an exception above leaves the old rows in place.
    rows = loaded;
}

void TDefinesModel::SaveDefFile(const std::filesystem::path& file) const {
    std::string text;
    for (const auto& row : rows)
        if (!row.name.empty())
            text += std::string(kDefine) + NormalizeDefineName(row.name) + " " + row.value + "\r\n";
    // Never a file LoadDefFile refuses.
    platform::WriteFileWithin(file, text, kMaxDefFileBytes, kDefFileKind);
}

}  // namespace editor
