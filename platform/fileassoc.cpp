#include "platform/fileassoc.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/atomicfile.h"
#include "platform/filelimit.h"
#include "platform/fileowner.h"
#include "platform/inifile.h"
#include "platform/process.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultSection = "[Default Applications]";

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// A text file as lines without their '\n'; a '\r' before it stays in the line,
// so lines we do not change are written back as they were.
struct TLines {
    std::vector<std::string> lines;
    bool exists = false;
};

TLines ReadLines(const fs::path& path) {
    TLines out;
    CheckFileSize(path, TIniFile::kMaxFileBytes, TIniFile::kFileKind);
    std::ifstream in(path, std::ios::binary);
    if (!in) return out;
    out.exists = true;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) {
            out.lines.push_back(text.substr(pos));
            break;
        }
        out.lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return out;
}

void WriteLines(const fs::path& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    // Never larger than MimeApps reads again.
    CheckContentSize(path, text.size(), TIniFile::kMaxFileBytes, TIniFile::kFileKind);
    std::error_code ec;
    MakeFolders(path.parent_path(), ec);
    WriteFileAtomically(path, text);
}

std::vector<std::string> SplitList(const std::string& value) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= value.size()) {
        const size_t semi = value.find(';', start);
        const std::string item =
            Trim(value.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (!item.empty()) out.push_back(item);
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    return out;
}

std::string JoinList(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& i : items) out += i + ";";
    return out;
}

// Where a type's line stands in the default section.
struct TDefaultPlace {
    int section = -1;   // the section header's line, -1 without one
    int key = -1;       // the type's first line in it, -1 without one
    int insertAt = -1;  // after the section's last key line
};

TDefaultPlace FindDefault(const std::vector<std::string>& lines, const std::string& type) {
    TDefaultPlace place;
    bool inSection = false;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const std::string t = Trim(lines[static_cast<size_t>(i)]);
        if (!t.empty() && t[0] == '[') {
            inSection = t == kDefaultSection;
            // The first such section is the one readers take.
            if (inSection && place.section >= 0) inSection = false;
            if (inSection) {
                place.section = i;
                place.insertAt = i + 1;
            }
            continue;
        }
        if (!inSection || t.empty() || t[0] == '#') continue;
        const size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        place.insertAt = i + 1;
        if (place.key < 0 && Trim(t.substr(0, eq)) == type) place.key = i;
    }
    return place;
}

std::string XmlText(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void RemoveFile(const fs::path& path) {
    std::error_code ec;
    if (fs::exists(path, ec) && !fs::remove(path, ec))
        throw EFileWriteError("Unable to remove " + path.string() + ": " + ec.message());
}

}  // namespace

TFileAssociations::TFileAssociations(std::string entry, std::string package, fs::path dataHome,
                                     fs::path configHome)
    : entry_(std::move(entry)),
      package_(std::move(package)),
      dataHome_(std::move(dataHome)),
      configHome_(std::move(configHome)) {}

fs::path TFileAssociations::DesktopEntryPath() const { return dataHome_ / "applications" / entry_; }

fs::path TFileAssociations::MimePackagePath() const {
    return dataHome_ / "mime" / "packages" / (package_ + ".xml");
}

fs::path TFileAssociations::MimeAppsPath() const { return configHome_ / "mimeapps.list"; }

std::vector<std::string> TFileAssociations::DefaultApplications(const std::string& type) const {
    const TLines file = ReadLines(MimeAppsPath());
    const TDefaultPlace place = FindDefault(file.lines, type);
    if (place.key < 0) return {};
    const std::string& line = file.lines[static_cast<size_t>(place.key)];
    return SplitList(line.substr(line.find('=') + 1));
}

bool TFileAssociations::IsDefault(const std::string& type) const {
    const auto apps = DefaultApplications(type);
    return !apps.empty() && apps.front() == entry_;
}

void TFileAssociations::SetDefault(const std::string& type) {
    TLines file = ReadLines(MimeAppsPath());
    const TDefaultPlace place = FindDefault(file.lines, type);
    std::vector<std::string> apps{entry_};
    if (place.key >= 0) {
        const std::string& line = file.lines[static_cast<size_t>(place.key)];
        for (const auto& app : SplitList(line.substr(line.find('=') + 1)))
            if (app != entry_) apps.push_back(app);
        const std::string value = type + "=" + JoinList(apps);
        if (Trim(line) == value) return;
        file.lines[static_cast<size_t>(place.key)] = value;
    } else if (place.section >= 0) {
        file.lines.insert(file.lines.begin() + place.insertAt, type + "=" + JoinList(apps));
    } else {
        if (!file.lines.empty() && !Trim(file.lines.back()).empty()) file.lines.emplace_back();
        file.lines.emplace_back(kDefaultSection);
        file.lines.push_back(type + "=" + JoinList(apps));
    }
    WriteLines(MimeAppsPath(), file.lines);
}

void TFileAssociations::RemoveDefault(const std::string& type) {
    TLines file = ReadLines(MimeAppsPath());
    bool changed = false;
    // A type named twice in the section (a hand edit) names our entry again
    // once its first line goes: the lines are taken until the one in force
    // leaves us out.
    for (;;) {
        const TDefaultPlace place = FindDefault(file.lines, type);
        if (place.key < 0) break;
        const std::string& line = file.lines[static_cast<size_t>(place.key)];
        std::vector<std::string> apps = SplitList(line.substr(line.find('=') + 1));
        const auto before = apps.size();
        std::erase(apps, entry_);
        if (apps.size() == before) break;
        changed = true;
        if (!apps.empty()) {
            file.lines[static_cast<size_t>(place.key)] = type + "=" + JoinList(apps);
            break;
        }
        file.lines.erase(file.lines.begin() + place.key);
    }
    if (changed) WriteLines(MimeAppsPath(), file.lines);
}

void TFileAssociations::WriteDesktopEntry(const std::string& name, const std::string& program,
                                          const std::vector<std::string>& types) {
    const std::vector<std::string> lines = {
        "[Desktop Entry]",
        "Type=Application",
        "Name=" + name,
        "Exec=" + DesktopExecArgument(program) + " %f",
        "Terminal=false",
        "Categories=Development;IDE;",
        "MimeType=" + JoinList(types),
    };
    const TLines old = ReadLines(DesktopEntryPath());
    if (old.exists && old.lines == lines) return;
    WriteLines(DesktopEntryPath(), lines);
}

void TFileAssociations::RemoveDesktopEntry() { RemoveFile(DesktopEntryPath()); }

void TFileAssociations::WriteMimePackage(const std::vector<TMimeTypeInfo>& types) {
    if (types.empty()) {
        RemoveFile(MimePackagePath());
        return;
    }
    std::vector<std::string> lines = {
        R"(<?xml version="1.0" encoding="UTF-8"?>)",
        R"(<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">)",
    };
    for (const auto& t : types) {
        lines.push_back("  <mime-type type=\"" + XmlText(t.type) + "\">");
        lines.push_back("    <comment>" + XmlText(t.comment) + "</comment>");
        if (!t.subClassOf.empty())
            lines.push_back("    <sub-class-of type=\"" + XmlText(t.subClassOf) + "\"/>");
        lines.push_back("    <glob pattern=\"" + XmlText(t.glob) + "\"/>");
        lines.push_back("  </mime-type>");
    }
    lines.emplace_back("</mime-info>");
    const TLines old = ReadLines(MimePackagePath());
    if (old.exists && old.lines == lines) return;
    WriteLines(MimePackagePath(), lines);
}

void TFileAssociations::RefreshDatabases() const {
    const std::pair<const char*, fs::path> tools[] = {
        {"update-mime-database", dataHome_ / "mime"},
        {"update-desktop-database", dataHome_ / "applications"},
    };
    for (const auto& [tool, dir] : tools) {
        const fs::path program = FindProgramOnPath(tool);
        std::error_code ec;
        if (program.empty() || !fs::is_directory(dir, ec)) continue;
        try {
            RunAndWait(program.string(), {dir.string()});
        } catch (const EProcessError&) {
            // The caches catch up at the desktop's next refresh.
        }
    }
}

std::string DesktopExecArgument(const std::string& arg) {
    static const std::string kReserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string quoted = arg;
    if (arg.empty() || arg.find_first_of(kReserved) != std::string::npos) {
        quoted = "\"";
        for (char c : arg) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
            quoted += c;
        }
        quoted += '"';
    }
    // The string rules of the entry's values come on top of the quoting.
    std::string out;
    for (char c : quoted) {
        switch (c) {
            case '%':
                out += "%%";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

fs::path FindProgramOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    const std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t colon = dirs.find(':', start);
        const std::string dir =
            dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty()) {
            const fs::path candidate = fs::path(dir) / name;
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return {};
}

}  // namespace platform
