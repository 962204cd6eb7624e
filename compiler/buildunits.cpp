#include "compiler/buildunits.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "abi/engine.h"
#include "common/pc_dirs.h"
#include "platform/atomicfile.h"
#include "platform/filelimit.h"
#include "platform/inifile.h"

namespace shell {

namespace {

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// The lines of a symbol file, CR LF or LF; a missing file has none, one that
// exists but cannot be read is an input/output error.
TStringList ReadLines(const std::string& path) {
    TStringList lines;
    if (!Exists(path)) return lines;
    platform::CheckFileSize(path, kMaxSymbolFileBytes, kSymbolFileKind);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EInOutError("Cannot read " + path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (in.bad()) throw EInOutError("Cannot read " + path);
    return lines;
}

// The lines of a section: after its header, up to the first one that is
// empty after trimming. Lines are returned as they stand.
TStringList SectionLines(const TStringList& lines, const std::string& header) {
    TStringList out;
    auto it = std::find_if(lines.begin(), lines.end(),
                           [&](const std::string& l) { return Trim(l) == header; });
    if (it == lines.end()) return out;
    for (++it; it != lines.end() && !Trim(*it).empty(); ++it) out.push_back(*it);
    return out;
}

// The .sym or .osym of a base, the .osym falling back to the .sym.
std::string SymbolFileOf(const std::string& file, bool useSym) {
    const std::string base = StripExtension(file);
    if (!useSym) {
        std::string osym = base + ".osym";
        if (Exists(osym)) return osym;
    }
    return base + ".sym";
}

TStringList ProjectFileEntries(const TStringList& lines) {
    TStringList out;
    for (const auto& line : SectionLines(lines, "Project Files:")) {
        if (line.find(" (link)") != std::string::npos) continue;
        std::string entry = Trim(line);
        if (!entry.empty()) out.push_back(entry);
    }
    return out;
}

namespace fs = std::filesystem;

// A stored name without its "." parts and empty parts; its ".." stay,
// for the file system to take through links.
fs::path WithoutDots(const fs::path& path) {
    fs::path out = path.root_path();
    for (const auto& part : path.relative_path())
        if (!part.empty() && part != ".") out /= part;
    return out;
}

// A ".." after a folder's name: where it leads depends on the links on the
// way, so the name is not cut short on paper.
bool ClimbsAfterAName(const fs::path& path) {
    bool named = false;
    for (const auto& part : path.relative_path()) {
        if (part == "..") {
            if (named) return true;
        } else {
            named = true;
        }
    }
    return false;
}

// The ".." a relative path begins with.
size_t LeadingUps(const fs::path& path) {
    size_t ups = 0;
    for (const auto& part : path) {
        if (part != "..") break;
        ++ups;
    }
    return ups;
}

// Path without its first count parts.
fs::path WithoutFirst(const fs::path& path, size_t count) {
    fs::path rest;
    for (const auto& part : path) {
        if (count > 0) {
            --count;
            continue;
        }
        rest /= part;
    }
    return rest;
}

// What path names below folder (neither with "." parts), when it lies there.
std::optional<fs::path> Below(const fs::path& path, const fs::path& folder) {
    if (path.is_absolute() != folder.is_absolute()) return std::nullopt;
    auto p = path.begin();
    for (const auto& part : folder) {
        if (part.empty()) continue;  // a folder's trailing separator
        if (p == path.end() || *p != part) return std::nullopt;
        ++p;
    }
    fs::path rest;
    for (; p != path.end(); ++p) rest /= *p;
    if (rest.empty() || LeadingUps(rest) > 0) return std::nullopt;
    return rest;
}

bool SameFolder(const fs::path& a, const fs::path& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && S_ISDIR(sa.st_mode) &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Where the files a symbol file names lie. The engine writes a symbol file
// beside the source it compiled, named after it, and names that source
// first as it was given it: whole, or relative to the folder the compile
// ran in, as it names every other file. A name below the source's folder
// lies below the symbol file's; any other relative name lies where it
// leads from the compile's folder, which is the symbol file's folder less
// the source's relative folder, taken through the links as the compile
// took it.
class TListedPlaces {
 public:
    TListedPlaces(const std::string& symFile, const std::string& source) : symFile_(symFile) {
        const fs::path named = WithoutDots(source);
        if (named.empty() || StripExtension(named.filename().string()) !=
                                 StripExtension(fs::path(symFile).filename().string()))
            return;
        hasSource_ = true;
        sourceFolder_ = named.parent_path();
        spelled_ = fs::path(symFile).parent_path();
        std::error_code ec;
        const fs::path absolute = fs::absolute(symFile, ec);
        if (ec) return;
        if (named.is_absolute()) {
            // Copied or moved since, it stands for no compile of what is here.
            moved_ = !SameFolder(sourceFolder_, absolute.parent_path());
            return;
        }
        const size_t ups = LeadingUps(sourceFolder_);
        const fs::path names = WithoutFirst(sourceFolder_, ups);
        std::vector<fs::path> reversed(names.begin(), names.end());
        std::reverse(reversed.begin(), reversed.end());
        // The folder ups levels above the compile's: the symbol file's, less
        // the source's folder names, which it must end in.
        const auto above = [&](fs::path folder) -> std::optional<fs::path> {
            for (const auto& name : reversed) {
                if (folder.filename() != name) return std::nullopt;
                folder = folder.parent_path();
            }
            return folder;
        };
        std::optional<fs::path> found;
        const fs::path real = fs::weakly_canonical(absolute, ec).parent_path();
        if (!ec) found = above(real);
        if (!found) found = above(absolute.lexically_normal().parent_path());
        moved_ = !found;
        if (found) {
            above_ = *found;
            ups_ = ups;
        }
    }

    TListedFile Place(const std::string& entry) const {
        const fs::path name = WithoutDots(entry);
        if (hasSource_ && !ClimbsAfterAName(name))
            if (auto rest = Below(name, sourceFolder_))
                return {(spelled_ / *rest).string(), !moved_};
        if (name.is_absolute()) return {entry, !moved_};
        // A name that climbs no higher than the source did; a ".." after a
        // name is left to the file system, which takes it through a linked
        // folder as the compile took it.
        if (hasSource_ && !moved_ && !sourceFolder_.is_absolute() && LeadingUps(name) >= ups_)
            return {(above_ / WithoutFirst(name, ups_)).string(), true};
        return {UnitBesideProject(symFile_, entry), false};
    }

 private:
    std::string symFile_;
    bool hasSource_ = false;
    bool moved_ = true;
    fs::path sourceFolder_;  // as the compile named it
    fs::path spelled_;       // the symbol file's folder as the reader names it
    fs::path above_;         // the folder ups_ levels above the compile's
    size_t ups_ = 0;
};

TListedPlaces PlacesOf(const std::string& symFile, const TStringList& sources) {
    return TListedPlaces(symFile, sources.empty() ? std::string() : sources.front());
}

void RemoveMarker(std::string& entry, const std::string& marker) {
    if (auto pos = entry.find(marker); pos != std::string::npos) entry.erase(pos, marker.size());
}

// Sets [Units] Link in the project file. Only that value changes: the other
// bytes, line ends and a missing last line end included, stay as they are,
// and a file that already holds the value is not written at all.
void WriteUnitsLink(const platform::TIniFile& pjt, const std::string& path, bool link) {
    if (pjt.ValueExists("Units", "Link") && pjt.ReadBool("Units", "Link", !link) == link) return;
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    struct TLine {
        size_t start, end, next;  // text, line end, following line
    };
    std::vector<TLine> lines;
    for (size_t pos = 0; pos < text.size();) {
        size_t nl = text.find('\n', pos);
        const size_t next = nl == std::string::npos ? text.size() : nl + 1;
        size_t end = nl == std::string::npos ? text.size() : nl;
        if (end > pos && text[end - 1] == '\r') --end;
        lines.push_back({pos, end, next});
        pos = next;
    }
    const std::string value = link ? "1" : "0";
    std::string eol = "\r\n";
    if (!lines.empty() && lines[0].next > lines[0].end)
        eol = text.substr(lines[0].end, lines[0].next - lines[0].end);
    auto lineText = [&](const TLine& l) { return Trim(text.substr(l.start, l.end - l.start)); };
    auto isSection = [&](const std::string& t) { return !t.empty() && t[0] == '['; };
    auto sectionName = [&](const std::string& t) {
        const size_t close = t.find(']');
        return Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    };

    std::string out;
    bool inUnits = false, done = false;
    size_t insertAt = std::string::npos;  // after the last key line of [Units]
    for (const auto& l : lines) {
        const std::string t = lineText(l);
        if (isSection(t) && t.find(']') != std::string::npos) {
            inUnits = platform::SameText(sectionName(t), "Units");
            if (inUnits) insertAt = l.next;
            continue;
        }
        if (!inUnits || t.empty() || t[0] == ';') continue;
        const size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        insertAt = l.next;
        if (!done && platform::SameText(Trim(t.substr(0, eq)), "Link")) {
            const size_t rawEq = text.find('=', l.start);
            text = text.substr(0, rawEq + 1) + value + text.substr(l.end);
            done = true;
            break;
        }
    }
    if (!done) {
        std::string add;
        if (insertAt == std::string::npos) {
            insertAt = text.size();
            add = "[Units]" + eol;
        }
        add += "Link=" + value + eol;
        // A last line without its line end gets one before the new line.
        if (insertAt == text.size() && !text.empty() && text.back() != '\n') add = eol + add;
        text.insert(insertAt, add);
    }
    try {
        platform::WriteFileWithin(path, text, platform::TIniFile::kMaxFileBytes,
                                  platform::TIniFile::kFileKind);
    } catch (const std::exception& e) {
        // The text names the file and the reason.
        throw EInOutError(e.what());
    }
}

// The project file of a build: <base>.pjt, or the file named itself when its
// extension is ".pjt" in another letter case.
std::string ProjectFileOf(const std::string& mainFile, const std::string& base) {
    const std::string pjt = base + ".pjt";
    if (Exists(pjt)) return pjt;
    const std::string ext = mainFile.substr(std::min(mainFile.size(), base.size()));
    if (ContainsNoCase(ext, ".pjt") && ext.size() == 4 && Exists(mainFile)) return mainFile;
    return pjt;
}

}  // namespace

bool ContainsNoCase(const std::string& text, const std::string& part) {
    auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) ==
               std::toupper(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

std::string StripExtension(const std::string& path) {
    const size_t sep = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return path;
    std::string out = path;
    out.erase(dot, 10);
    return out;
}

int64_t FileAge(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return 0;
    auto t = std::filesystem::last_write_time(path, ec);
    if (ec) return 0;
    // Counted from 1970, so every real file's age is above the 0 of "none".
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::file_clock::to_sys(t).time_since_epoch())
        .count();
}

std::vector<TListedFile> ListedProjectFiles(const std::string& symFile) {
    const TStringList entries = ProjectFileEntries(ReadLines(symFile));
    const TListedPlaces places = PlacesOf(symFile, entries);
    std::vector<TListedFile> files;
    files.reserve(entries.size());
    for (const auto& entry : entries) files.push_back(places.Place(entry));
    return files;
}

int64_t NewestProjectFileAge(const std::string& symFile) {
    int64_t newest = 0;
    for (const auto& file : ListedProjectFiles(symFile))
        newest = std::max(newest, FileAge(file.path));
    return newest;
}

TCompiledSettings ReadCompiledSettings(const std::string& symFile) {
    TCompiledSettings s;
    for (const auto& line : ReadLines(symFile)) {
        s.listed = s.listed || line.starts_with("Compiler Settings:");
        s.forDebugger = s.forDebugger || line.starts_with("    ICD Provisions: Yes");
        s.expandedCod = s.expandedCod || line.starts_with("    Debug/eCOD:");
        s.coff = s.coff || line.starts_with("    Debug/COFF:");
        if (line.starts_with("    Compiler:")) s.compiler = Trim(line.substr(13));
    }
    return s;
}

TCompileSettings UnitSettings(TCompileSettings whole) {
    whole.outputMode = "E";
    whole.optionBits |= COMPILE_SEPARATE_UNIT;
    return whole;
}

std::vector<TOutputFile> CompileOutputFiles(const std::string& basePath,
                                            const TCompileSettings& settings) {
    const std::string& mode = settings.outputMode;
    std::string base = basePath;
    std::vector<TOutputFile> files;
    const bool unit = mode == "E";
    if (unit) {
        files = {{base + ".o", "object file"}, {base + ".osym", "unit symbol file"}};
    } else {
        std::string program = base + "." + (mode.empty() ? std::string("hex") : mode);
        if (mode.starts_with('L')) {
            // "L<program>=<unit>,<unit>..."
            program = mode.substr(1, mode.find('=') - 1);
            base = StripExtension(program);
        }
        files = {{program, "program"}, {base + ".lst", "listing"}, {base + ".sym", "symbol file"}};
        // An engine may write no debug file (for a program without debug
        // information); one that is there must be this compile's all the same.
        switch (settings.debugFormat) {
            case 1:
            case 3:
                files.push_back({base + ".cod", "debug file", true});
                break;
            case 2:
                files.push_back({base + ".map", "debug file", true});
                break;
            case 4:
                files.push_back({base + ".cof", "debug file", true});
                break;
            default:
                break;
        }
    }
    if (settings.optionBits & COMPILE_KEEP_TRE) files.push_back({base + ".tre", "call tree"});
    if (settings.optionBits & COMPILE_KEEP_STA) files.push_back({base + ".sta", "statistics file"});
    files.push_back({base + (unit ? ".omade" : ".made"), "build record", false, true});
    return files;
}

namespace {

constexpr std::string_view kRecordHeader = "qel build record 1";

// A value on one line: a backslash and every control character escaped.
std::string Escaped(const std::string& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7F)
            out += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
        else
            out += ch;
    }
    return out;
}

std::optional<std::string> Unescaped(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i >= text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                if (i + 2 >= text.size()) return std::nullopt;
                int value = 0;
                for (int k = 1; k <= 2; ++k) {
                    const char h = text[i + static_cast<size_t>(k)];
                    const int digit = h >= '0' && h <= '9'   ? h - '0'
                                      : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                             : -1;
                    if (digit < 0) return std::nullopt;
                    value = value * 16 + digit;
                }
                out += static_cast<char>(value);
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return out;
}

std::string HexWord(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

// A number as the record writes it: decimal, or a word in four hex digits.
std::optional<uint16_t> RecordNumber(const std::string& text, bool hex) {
    if (hex) {
        if (text.size() != 6 || !text.starts_with("0x")) return std::nullopt;
        unsigned value = 0;
        for (size_t i = 2; i < 6; ++i) {
            const char h = text[i];
            const int digit = h >= '0' && h <= '9'   ? h - '0'
                              : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                     : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        return static_cast<uint16_t>(value);
    }
    if (text.empty() || text.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(value);
}

// The settings' lines: name, text or number, and whether a number is a word.
struct TRecordField {
    const char* name;
    std::string TCompileSettings::*text;
    uint16_t TCompileSettings::*number;
    bool hex;
};
const TRecordField kRecordFields[] = {
    {"Compiler", &TCompileSettings::compiler, nullptr, false},
    {"Install folder", &TCompileSettings::baseDir, nullptr, false},
    {"Include folders", &TCompileSettings::includeDirs, nullptr, false},
    {"Global defines", &TCompileSettings::globalDefines, nullptr, false},
    {"Source extension", &TCompileSettings::sourceExt, nullptr, false},
    {"Output mode", &TCompileSettings::outputMode, nullptr, false},
    {"Debug format", nullptr, &TCompileSettings::debugFormat, false},
    {"Object format", nullptr, &TCompileSettings::objectFormat, false},
    {"List format", nullptr, &TCompileSettings::listFormat, false},
    {"Optimisation level", nullptr, &TCompileSettings::yLevel, false},
    {"Option bits", nullptr, &TCompileSettings::optionBits, true},
};
constexpr std::string_view kWritten = "Written";

// A name of an output in its folder: no folder of its own.
bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// A file there, its extension in any letter case (a program another tool
// wrote as "m.HEX").
bool OutputThere(const std::string& path) {
    if (Exists(path)) return true;
    const std::string base = StripExtension(path);
    return base != path && Exists(pc_dirs::FileWithExtension(base, path.substr(base.size())));
}

}  // namespace

std::string BuildRecordFileOf(const std::string& symFile) {
    const std::string base = StripExtension(symFile);
    return base + (ContainsNoCase(symFile.substr(base.size()), ".osym") ? ".omade" : ".made");
}

std::string BuildRecordText(const TBuildRecord& record) {
    std::string text(kRecordHeader);
    text += '\n';
    for (const auto& f : kRecordFields) {
        text += std::string(f.name) + ": ";
        if (f.text != nullptr)
            text += Escaped(record.settings.*f.text);
        else if (f.hex)
            text += HexWord(record.settings.*f.number);
        else
            text += std::to_string(record.settings.*f.number);
        text += '\n';
    }
    for (const auto& name : record.written)
        text += std::string(kWritten) + ": " + Escaped(name) + "\n";
    return text;
}

std::optional<TBuildRecord> ParseBuildRecord(const std::string& text) {
    if (text.empty() || text.back() != '\n') return std::nullopt;
    std::vector<std::string_view> lines;
    const std::string_view all(text);
    for (size_t at = 0; at < all.size();) {
        const size_t end = all.find('\n', at);
        lines.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    const size_t fields = std::size(kRecordFields);
    if (lines.size() < 1 + fields || lines[0] != kRecordHeader) return std::nullopt;
    // The value after "name: ".
    const auto value = [](std::string_view line, std::string_view name) {
        std::optional<std::string> out;
        if (line.size() >= name.size() + 2 && line.starts_with(name) &&
            line.substr(name.size(), 2) == ": ")
            out = Unescaped(line.substr(name.size() + 2));
        return out;
    };
    TBuildRecord record;
    for (size_t i = 0; i < fields; ++i) {
        const TRecordField& f = kRecordFields[i];
        const std::optional<std::string> v = value(lines[1 + i], f.name);
        if (!v) return std::nullopt;
        if (f.text != nullptr) {
            record.settings.*f.text = *v;
        } else {
            const std::optional<uint16_t> n = RecordNumber(*v, f.hex);
            if (!n) return std::nullopt;
            record.settings.*f.number = *n;
        }
    }
    for (size_t i = 1 + fields; i < lines.size(); ++i) {
        std::optional<std::string> name = value(lines[i], kWritten);
        if (!name || !PlainName(*name)) return std::nullopt;
        record.written.push_back(std::move(*name));
    }
    // Only what the writer writes: any other spelling is a damaged record.
    if (BuildRecordText(record) != text) return std::nullopt;
    return record;
}

std::optional<TBuildRecord> ReadBuildRecord(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) > kMaxBuildRecordBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // One that grew past the limit since is read no further.
    if (in.bad() || text.size() > kMaxBuildRecordBytes) return std::nullopt;
    return ParseBuildRecord(text);
}

namespace {

// The record of the compile that wrote symFile, when it holds what asked
// asks: there, no older than the symbol file.
std::optional<TBuildRecord> RecordAsAsked(const std::string& symFile,
                                          const TCompileSettings& asked) {
    const std::string recordFile = BuildRecordFileOf(symFile);
    std::optional<TBuildRecord> record = ReadBuildRecord(recordFile);
    if (!record || !(record->settings == asked) || FileAge(recordFile) < FileAge(symFile))
        return std::nullopt;
    return record;
}

}  // namespace

bool CompiledAsAsked(const std::string& symFile, const TCompileSettings& asked) {
    return RecordAsAsked(symFile, asked).has_value();
}

bool OutputsCurrent(const std::string& symFile, const std::string& output,
                    const TCompileSettings* asked) {
    std::error_code ec;
    if (!Exists(symFile) || !Exists(output) || std::filesystem::file_size(output, ec) == 0 || ec)
        return false;
    if (asked != nullptr) {
        const std::optional<TBuildRecord> record = RecordAsAsked(symFile, *asked);
        if (!record) return false;
        // Every output these settings ask for is there: one the engine may
        // leave out (a debug file) where the last compile wrote it. A
        // record that names another file is none of this compile's.
        const std::vector<TOutputFile> outputs =
            CompileOutputFiles(StripExtension(symFile), *asked);
        const auto named = [](const TOutputFile& f) {
            return std::filesystem::path(f.path).filename().string();
        };
        for (const std::string& name : record->written)
            if (std::none_of(outputs.begin(), outputs.end(),
                             [&](const TOutputFile& f) { return !f.record && named(f) == name; }))
                return false;
        for (const TOutputFile& f : outputs) {
            if (f.record) continue;
            const bool written = std::find(record->written.begin(), record->written.end(),
                                           named(f)) != record->written.end();
            if ((written || !f.optional) && !OutputThere(f.path)) return false;
        }
    }
    int64_t newest = 0;
    for (const auto& file : ListedProjectFiles(symFile)) {
        // A file that cannot be found where the compile read it is judged
        // by nothing else: a file of its name here may be another's; one
        // gone since was not the last compile's input.
        const int64_t age = file.placed ? FileAge(file.path) : 0;
        if (age == 0) return false;
        newest = std::max(newest, age);
    }
    return newest != 0 && newest <= FileAge(symFile);
}

void ReadProjectFiles(const std::string& file, TStringList& list) {
    list.clear();
    // Only the file's own name counts: folders such as "~/.cache" or
    // "my.code" hold ".c" too.
    const size_t sep = file.find_last_of("\\/");
    const std::string name = sep == std::string::npos ? file : file.substr(sep + 1);
    const bool useSym = ContainsNoCase(name, ".sym") || ContainsNoCase(name, ".c");
    for (auto& listed : ListedProjectFiles(SymbolFileOf(file, useSym)))
        list.push_back(std::move(listed.path));
}

void ReadOutputFiles(const std::string& file, bool useSym, TStringList& list) {
    list.clear();
    const std::string symFile = SymbolFileOf(file, useSym);
    const auto lines = ReadLines(symFile);
    auto it = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return Trim(l) == "Output Files:"; });
    if (it == lines.end()) return;
    // The outputs are named from where the compile ran, as its sources are.
    const TListedPlaces places = PlacesOf(symFile, ProjectFileEntries(lines));
    for (++it; it != lines.end(); ++it) {
        std::string path = Trim(it->size() > 17 ? it->substr(17) : std::string());
        if (path.empty()) break;
        list.push_back(places.Place(path).path);
    }
}

std::string UnitBesideProject(const std::string& buildFile, const std::string& unit) {
    const size_t sep = buildFile.find_last_of("\\/");
    if (sep == std::string::npos || unit.empty() || unit[0] == '/') return unit;
    return buildFile.substr(0, sep + 1) + unit;
}

void CollectBuildUnits(const std::string& mainFile, std::string& hexFile, TStringList& compileList,
                       bool force, TStringList& objList, TStringList& linkList, bool recordLink,
                       TStringList* unitList, std::string* projectNotWritten,
                       const TCompileSettings* asked) {
    if (unitList != nullptr) unitList->clear();
    compileList.clear();
    objList.clear();
    linkList.clear();
    bool separateLink = true;
    const std::string base = StripExtension(mainFile);
    int mainIndex = -1;

    const std::string pjtFile = ProjectFileOf(mainFile, base);
    // A missing project builds the main file alone; one that is there but
    // no file (a folder, a named pipe) is said, not taken for a missing one.
    platform::CheckIsFile(pjtFile);
    if (Exists(pjtFile)) {
        platform::TIniFile pjt(pjtFile);
        const long count = pjt.ReadInteger("Units", "Count", 0);
        const bool linkOn =
            pjt.ValueExists("Units", "Link") ? pjt.ReadBool("Units", "Link", false) : false;
        // The section at once: a project of many units is looked up in one
        // read of the file, not one a unit.
        std::map<std::string, std::string> units;
        for (auto& [key, value] : pjt.ReadSectionValues("Units")) units.emplace(key, value);
        bool anyUnit = false;
        for (long n : pjt.ListNumbers("Units", count)) {
            const auto found = units.find(std::to_string(n));
            std::string entry = found == units.end() ? std::string() : found->second;
            anyUnit = anyUnit || !entry.empty();
            entry = UnitBesideProject(pjtFile, entry);
            if (entry.find(" (main)") != std::string::npos) {
                RemoveMarker(entry, " (main)");
                if (linkOn)
                    linkList.push_back(StripExtension(entry));
                else
                    separateLink = false;
                mainIndex = static_cast<int>(objList.size());
            } else {
                RemoveMarker(entry, " (#import)");
                linkList.push_back(StripExtension(entry));
            }
            objList.push_back(StripExtension(entry) + ".o");
            if (unitList != nullptr) unitList->push_back(entry);
        }
        // A project without units is its main file alone: marking it as
        // separately linked would make every later Compile a unit compile
        // that writes no program.
        if (!anyUnit) separateLink = false;
        if (recordLink) {
            try {
                WriteUnitsLink(pjt, pjtFile, separateLink);
            } catch (const EInOutError& e) {
                if (projectNotWritten == nullptr) throw;
                *projectNotWritten = e.what();
            }
        }
    } else if (Exists(base + ".sym")) {
        separateLink = false;
        objList.push_back(base);
        for (const auto& line : SectionLines(ReadLines(base + ".sym"), "Imported Files:"))
            objList.push_back(StripExtension(Trim(line)));
        mainIndex = 0;
    } else {
        separateLink = false;
        objList.push_back(base);
        mainIndex = 0;
    }

    if (!separateLink) {
        if (mainIndex < 0) {
            for (size_t i = 0; i < objList.size(); ++i)
                if (StripExtension(objList[i]) == base) mainIndex = static_cast<int>(i);
        }
        if (mainIndex > 0) std::swap(objList[0], objList[static_cast<size_t>(mainIndex)]);
        linkList.clear();
    }

    if (objList.empty()) {
        objList.push_back(base);
        compileList.push_back(base + ".c");
    } else if (objList.size() > 1) {
        // A unit of several is compiled to its object.
        std::optional<TCompileSettings> unitAsked;
        if (asked != nullptr) unitAsked = UnitSettings(*asked);
        for (size_t i = 0; i < objList.size(); ++i) {
            const std::string u = StripExtension(objList[i]);
            const std::string osym = u + ".osym";
            const bool upToDate =
                OutputsCurrent(osym, u + ".o", unitAsked ? &*unitAsked : nullptr) && !force &&
                (!linkList.empty() || i != 0);
            if (!upToDate) compileList.push_back(u + ".c");
        }
    } else {
        const std::string u = StripExtension(objList[0]);
        const std::string sym = u + ".sym";
        const bool upToDate =
            OutputsCurrent(sym, pc_dirs::FileWithExtension(u, ".hex"), asked) && !force;
        if (!upToDate) compileList.push_back(u + ".c");
    }
    hexFile = base + ".hex";
}

TFileIdentity IdentityOf(const std::string& file) {
    TFileIdentity id;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) {
        id.there = true;
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        return id;
    }
    std::error_code ec;
    id.path = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec), ec).string();
    return id;
}

bool SameIdentity(const TFileIdentity& a, const TFileIdentity& b) {
    if (a.there != b.there) return false;
    return a.there ? a.dev == b.dev && a.ino == b.ino : a.path == b.path;
}

std::string SharedObjectText(const TStringList& units) {
    // One object however its units spell their folder (./unit2.c beside
    // unit2.asm, a whole path, a link to the folder).
    std::vector<TFileIdentity> objects;
    objects.reserve(units.size());
    for (const std::string& unit : units)
        objects.push_back(IdentityOf(StripExtension(unit) + ".o"));
    for (size_t i = 0; i < units.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (SameIdentity(objects[i], objects[j]))
                return "its units " + units[j] + " and " + units[i] + " both make " +
                       StripExtension(units[i]) + ".o";
    return {};
}

}  // namespace shell
