// A stand-in compiler engine (see README.md): reports what the script beside
// the source says, and writes the output files the way the IDE reads them.
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <fcntl.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "abi/engine.h"
#include "standins/engine/codout.h"
#include "standins/engine/coffout.h"
#include "standins/engine/debuginfo.h"
#include "standins/engine/debugscript.h"
#include "standins/engine/filewrite.h"
#include "standins/engine/gpasmimage.h"

namespace {

namespace fs = std::filesystem;

struct TMessage {
    bool isError;
    std::string file;
    int line, col, endCol, number;
    std::string text;
};

struct TCallbackStep {
    int value, code;
    std::string text;
};

constexpr const char* kVersion = "1.0 stand-in";

// Numbers of the stand-in's own error rows.
constexpr int kErrorSourceUnreadable = 1, kErrorScript = 2, kErrorNoProgram = 3;

struct TScript {
    explicit TScript(const std::string& source) : debug(source) {}
    std::string file;    // the script looked for beside the source
    bool found = false;  // and there
    std::vector<TMessage> messages;
    std::string tryName;
    long processor = 0;
    long lines = -1;
    double pause = 0;   // seconds after the program file
    bool busy = false;  // the wait goes on through signals
    int rom = 10, ram = 5;
    std::vector<TCallbackStep> callbacks;
    std::vector<std::string> projectFiles, imports;
    std::string image;
    engine::TDebugScript debug;
};

std::string EngineName() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&GET_VERSION32), &info) == 0 || info.dli_fname == nullptr)
        return "engine";
    return fs::path(info.dli_fname).stem().string();
}

std::string StripExt(const std::string& path) {
    const fs::path p(path);
    return p.has_extension() ? (p.parent_path() / p.stem()).string() : path;
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep)) out.push_back(part);
    if (!s.empty() && s.back() == sep) out.emplace_back();
    return out;
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

long Number(const std::string& s) { return std::strtol(s.c_str(), nullptr, 0); }

bool Readable(const std::string& path);

TScript ReadScript(const std::string& base, const std::string& source) {
    TScript script(source);
    const std::string scriptFile = base + ".engine";
    script.file = scriptFile;
    script.found = Readable(scriptFile);
    std::ifstream in(scriptFile);
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto space = line.find(' ');
        const std::string word = line.substr(0, std::min(space, line.find('|')));
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        std::string error;
        if (engine::ParseDebugCommand(word, rest, lineNo, script.debug, error)) {
            if (!error.empty())
                script.messages.push_back(
                    {true, scriptFile, lineNo, 1, 1, kErrorScript, word + ": " + error});
        } else if (word == "error" || word == "warning") {
            auto f = Split(line, '|');
            if (f.size() < 7) continue;
            script.messages.push_back(
                {word == "error", f[1].empty() ? source : f[1], static_cast<int>(Number(f[2])),
                 static_cast<int>(Number(f[3])), static_cast<int>(Number(f[4])),
                 static_cast<int>(Number(f[5])), f[6]});
        } else if (word == "try") {
            script.tryName = rest;
        } else if (word == "tryfrom") {
            // Only the engine of that name sends the user elsewhere, so two
            // engines can name each other.
            const auto blank = rest.find(' ');
            if (blank != std::string::npos && SameName(rest.substr(0, blank), EngineName()))
                script.tryName = rest.substr(blank + 1);
        } else if (word == "processor") {
            script.processor = Number(rest);
        } else if (word == "lines") {
            script.lines = Number(rest);
        } else if (word == "pause" || word == "busy") {
            script.pause = std::strtod(rest.c_str(), nullptr);
            script.busy = word == "busy";
        } else if (word == "rom") {
            script.rom = static_cast<int>(Number(rest));
        } else if (word == "ram") {
            script.ram = static_cast<int>(Number(rest));
        } else if (word == "callback") {
            std::istringstream words(rest);
            TCallbackStep step{};
            words >> step.value >> step.code;
            std::getline(words >> std::ws, step.text);
            script.callbacks.push_back(step);
        } else if (word == "project") {
            // A compiler names a file it includes from the source's folder,
            // as it was given the source.
            const fs::path file(rest);
            script.projectFiles.push_back(file.is_relative() && !rest.empty()
                                              ? (fs::path(source).parent_path() / file).string()
                                              : rest);
        } else if (word == "import") {
            script.imports.push_back(rest);
        } else if (word == "image") {
            fs::path image(rest);
            if (image.is_relative()) image = fs::absolute(source).parent_path() / image;
            script.image = image.lexically_normal().string();
        }
    }
    return script;
}

void LogArguments(const std::string& base,
                  const std::vector<std::pair<std::string, std::string>>& args) {
    std::ofstream log(base + ".enginelog", std::ios::app | std::ios::binary);
    log << "[" << EngineName() << "]\n";
    for (const auto& [name, value] : args) log << name << "=" << value << "\n";
}

std::string Hex(unsigned v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", v);
    return text;
}

void WriteText(const fs::path& path, const std::string& text) {
    engine::WriteFileWhole(path, text);
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void CopyText(char* buffer, const std::string& text) {
    std::snprintf(buffer, ENGINE_TEXT_SIZE, "%s", text.c_str());
}

// Assembles the image with gpasm into a scratch folder; its messages join
// the script's. Returns the folder (empty when gpasm could not run). A
// compile for debugging defines ICD, so the image can switch the debug fuse
// on and leave the debug executive its room, as our compilers do.
fs::path Assemble(const std::string& image, bool forDebug, TScript& script) {
    std::string tmpl = (fs::temp_directory_path() / "qelengine.XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) return {};
    const fs::path dir(tmpl);
    const std::string stem = fs::path(image).stem().string();
    // gpasm keeps its messages out of the .err file when quiet, so it talks
    // and its output goes to /dev/null instead of the host's.
    // Absolute names in the COD file, so its lines lead back to the files.
    std::vector<std::string> args{"gpasm", "-k", "-u", "-o", (dir / (stem + ".hex")).string()};
    if (forDebug) args.insert(args.end(), {"-D", "ICD=1"});
    args.push_back(image);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "gpasm", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        script.messages.push_back({true, image, 1, 1, 1, 1, "gpasm could not be started"});
        return dir;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // gpasm's rows: "Error[113]   file 5 : text"
    std::ifstream err(dir / (stem + ".err"));
    std::string line;
    while (std::getline(err, line)) {
        const bool isError = line.rfind("Error[", 0) == 0;
        if (!isError && line.rfind("Warning[", 0) != 0) continue;
        const auto open = line.find('['), close = line.find(']');
        const auto colon = line.find(" : ", close);
        if (close == std::string::npos || colon == std::string::npos) continue;
        std::string where = line.substr(close + 1, colon - close - 1);
        where.erase(0, where.find_first_not_of(' '));
        const auto space = where.rfind(' ');
        if (space == std::string::npos) continue;
        fs::path file = where.substr(0, space);
        if (file.is_relative()) file = fs::path(image).parent_path() / file;
        script.messages.push_back(
            {isError, file.string(), static_cast<int>(Number(where.substr(space + 1))), 1, 1,
             static_cast<int>(Number(line.substr(open + 1))), line.substr(colon + 3)});
    }
    return dir;
}

// Only a file is opened: a named pipe would wait for a writer.
bool Readable(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

// The object a unit of a link names: as given, or with ".o" when it has no
// extension.
std::string ObjectFile(const std::string& unit) {
    return fs::path(unit).has_extension() ? unit : unit + ".o";
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Whether a line is "#device" with "ICD=TRUE" among its words (any case,
// blanks anywhere), as a compiler reads it.
bool DeviceIcdLine(const std::string& line) {
    std::string text;
    for (const char c : line)
        if (c != ' ' && c != '\t' && c != '\r') text += c;
    text = Upper(text);
    return text.starts_with("#DEVICE") && text.find("ICD=TRUE") != std::string::npos;
}

// What a compiler takes from the source and the files it includes by a
// quoted name (#include "motor.h", found beside the file that names it, as
// the PIC Wizard's header is): whether one says "#device ICD=TRUE", and
// the program is then made for the debugger whatever the compile was
// asked, and the files included, each once, named as the symbol file lists
// a file a source includes (from the folder the source was named in).
struct TSourceRead {
    bool icd = false;
    std::vector<std::string> included;
};

void ReadSource(const fs::path& file, TSourceRead& read, int depth = 0) {
    if (depth > 8 || !Readable(file.string())) return;
    if (depth > 0) {
        const std::string name = file.string();
        if (std::find(read.included.begin(), read.included.end(), name) != read.included.end())
            return;
        read.included.push_back(name);
    }
    std::ifstream in(file, std::ios::binary);
    std::string line;
    for (int lines = 0; lines < 100000 && std::getline(in, line); ++lines) {
        if (DeviceIcdLine(line)) read.icd = true;
        const auto at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line.compare(at, 8, "#include") != 0) continue;
        const auto open = line.find('"', at + 8);
        const auto close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close == std::string::npos || close == open + 1) continue;
        ReadSource(file.parent_path() / line.substr(open + 1, close - open - 1), read, depth + 1);
    }
}

// A HEX record of type 01, the end of a program.
bool EndRecord(const std::string& line) {
    return line.size() >= 9 && line.compare(7, 2, "01") == 0;
}

// The program a unit's object carries after its first line: the records
// of the unit's image (or the end record alone, for a script that names
// none), each line with its own line end, as the .hex would hold them.
std::string ObjectProgram(const std::string& hexText) {
    std::string out;
    std::istringstream in(hexText);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == ':') out += line + "\n";
    return out;
}

// The program a link makes of its objects, as a linker does: the records
// of each object's program in the order the link names them and one end
// record, each line ended as the first record of an image is; part takes the part of the first that
// names one. holds is false when no object carries a program (an object of a unit the stand-in had
// no script for, or one of another tool).
std::string LinkedProgram(const std::vector<std::string>& units, bool& holds, std::string& part) {
    holds = false;
    part.clear();
    // The first record's line end ends every line of the program.
    std::string records, eol;
    for (const auto& unit : units) {
        if (unit.empty()) continue;
        std::ifstream in(ObjectFile(unit), std::ios::binary);
        std::string line;
        if (!std::getline(in, line) || !line.starts_with("stand-in object of ")) continue;
        while (std::getline(in, line)) {
            const bool cr = !line.empty() && line.back() == '\r';
            if (cr) line.pop_back();
            if (line.starts_with(":")) {
                holds = true;
                if (EndRecord(line)) continue;
                if (eol.empty()) eol = cr ? "\r\n" : "\n";
                records += line + eol;
            } else if (line.starts_with(";") && part.empty()) {
                part = line.substr(1);
            }
        }
    }
    return records + ":00000001FF" + (eol.empty() ? std::string("\r\n") : eol);
}

// gpasm says nothing when a write of its stops at the file-size limit
// (RLIMIT_FSIZE), and leaves the file cut there: one of its files that
// reached the limit is taken for one cut (one just that long cannot be
// told apart), and the compile cannot be finished. The file is named as
// the output it was to become (outBase and its extension).
void CheckAssembledWhole(const fs::path& dir, const std::string& outBase) {
    rlimit limit{};
    if (dir.empty() || ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const uintmax_t size = fs::file_size(entry.path(), ec);
        if (!ec && size >= limit.rlim_cur)
            throw engine::EWriteFailed("Unable to write to " + outBase +
                                       entry.path().extension().string() + ": " +
                                       std::strerror(EFBIG));
    }
}

bool HasErrors(const TScript& script) {
    for (const auto& m : script.messages)
        if (m.isError) return true;
    return false;
}

// The part the program is for, on the comment line that ends the file,
// where the hosts look for it and loaders of the records never do.
void AppendPartLine(const std::string& hexPath, const std::string& part) {
    std::string text = ReadText(hexPath);
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    WriteText(hexPath, text + ";" + part);
}

// A long compile's wait: a signal the host handles ends it early, as it
// ends a real engine's wait for a tool it runs; a busy engine goes on.
// A pause that a signal ends must not miss one that came while the file
// before it was written: the termination signals are held from before that
// file until the wait, which lets them in and ends on the first (one held
// meanwhile ends it at once). A busy engine waits through them, unheld, so
// the host still sees a second one while it waits.
class TPauseSignals {
 public:
    explicit TPauseSignals(bool hold) {
        if (!hold) return;
        sigset_t set;
        sigemptyset(&set);
        for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
        held_ = ::pthread_sigmask(SIG_BLOCK, &set, &before_) == 0;
    }
    TPauseSignals(const TPauseSignals&) = delete;
    TPauseSignals& operator=(const TPauseSignals&) = delete;
    ~TPauseSignals() { Release(); }
    // The mask to wait with, or none when nothing is held.
    const sigset_t* WaitMask() const { return held_ ? &before_ : nullptr; }
    void Release() {
        if (held_) ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
        held_ = false;
    }

 private:
    sigset_t before_{};
    bool held_ = false;
};

void Pause(double seconds, bool busy, TPauseSignals& signals) {
    if (!(seconds > 0)) return;
    timespec wait{};
    wait.tv_sec = static_cast<time_t>(seconds);
    wait.tv_nsec = static_cast<long>((seconds - static_cast<double>(wait.tv_sec)) * 1e9);
    if (const sigset_t* mask = signals.WaitMask(); mask != nullptr && !busy) {
        ::ppoll(nullptr, 0, &wait, mask);
    } else {
        while (::nanosleep(&wait, &wait) != 0 && errno == EINTR && busy) {
        }
    }
    signals.Release();
}

// The scratch folder of the assembled image, gone with the call, or
// before: a host that a signal ends while the engine waits runs nothing of
// the engine's.
struct TScratch {
    fs::path dir;
    TScratch() = default;
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;
    ~TScratch() { Remove(); }
    void Remove() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
        dir.clear();
    }
};

}  // namespace

extern "C" QEL_ENGINE_EXPORT int32_t GET_VERSION32(char* buffer) {
    // The caller proves itself by the 'a' in place of the path's second character.
    const bool handshake = std::strlen(buffer) >= 2 && buffer[1] == 'a';
    std::snprintf(buffer, ENGINE_VERSION_SIZE, "%s", handshake ? kVersion : "0.0");
    return 0;
}

extern "C" QEL_ENGINE_EXPORT uint16_t
COMPILE(const char* sourcePath, const char* baseDir, const char* includeDirs, const char* reserved,
        const char* globalDefines, uint32_t debugFormat, uint32_t objectFormat, uint32_t listFormat,
        uint32_t errorFormat, uint32_t yLevel, uint32_t optionBits, const char* outputMode,
        const char* errorFileName, char* errorMessage, char* errorFile, uint16_t* errorLine,
        uint16_t* errorColumn, uint16_t* errorEndColumn, uint16_t* processor,
        TCompileStatusCallback statusCallback, uint16_t* lastMessage) {
    try {
        const std::string source = sourcePath;
        const std::string base = StripExt(source);
        const std::string mode = outputMode;
        LogArguments(base, {{"SourcePath", source},
                            {"BaseDir", baseDir},
                            {"IncludeDirs", includeDirs},
                            {"Reserved", reserved},
                            {"GlobalDefines", globalDefines},
                            {"DebugFormat", std::to_string(debugFormat)},
                            {"ObjectFormat", std::to_string(objectFormat)},
                            {"ListFormat", std::to_string(listFormat)},
                            {"ErrorFormat", Hex(errorFormat)},
                            {"YLevel", std::to_string(yLevel)},
                            {"OptionBits", Hex(optionBits)},
                            {"OutputMode", mode},
                            {"ErrorFileName", errorFileName},
                            {"ErrorLine", std::to_string(*errorLine)},
                            {"ErrorEndColumn", Hex(*errorEndColumn)},
                            {"LastMessage", std::to_string(*lastMessage)}});

        const bool unit = mode == "E";
        const bool link = !mode.empty() && mode[0] == 'L';
        std::string hexPath = base + "." + (mode.empty() ? std::string("hex") : mode);
        std::vector<std::string> linkUnits;
        if (link) {
            // "L<hex file>=<unit>,<unit>..."
            const auto eq = mode.find('=');
            hexPath = mode.substr(1, eq == std::string::npos ? std::string::npos : eq - 1);
            if (eq != std::string::npos) linkUnits = Split(mode.substr(eq + 1), ',');
        }
        const std::string outBase = link ? StripExt(hexPath) : base;

        TScript script = ReadScript(base, source);
        // A real engine cannot compile what it cannot read; a link reads
        // only the units' objects.
        const bool readable = link || Readable(source);
        if (!readable)
            script.messages.insert(
                script.messages.begin(),
                {true, source, 1, 1, 1, kErrorSourceUnreadable, "The source file cannot be read"});
        for (const auto& unit : linkUnits)
            if (!unit.empty() && !Readable(ObjectFile(unit)))
                script.messages.push_back({true, ObjectFile(unit), 1, 1, 1, kErrorSourceUnreadable,
                                           "The object file cannot be read"});
        const bool asmSource = fs::path(source).extension() == ".asm";
        if (asmSource && script.image.empty()) script.image = source;
        // A link whose own script names no image takes its program from the
        // objects it links, as a linker does.
        bool objectsHold = false;
        std::string objectsPart;
        const std::string linked = link && script.image.empty()
                                       ? LinkedProgram(linkUnits, objectsHold, objectsPart)
                                       : std::string();
        // The stand-in compiles no C: without a script it has nothing to
        // report and no program (a .hex of its end record alone would pass
        // for one), so the compile or link fails, saying where it looked.
        if (!unit && readable && script.image.empty() && !script.found && !objectsHold)
            script.messages.push_back(
                {true, source, 1, 1, 1, kErrorNoProgram,
                 link ? "The stand-in compiler has no program for this link: no object it links "
                        "holds one, and there is no script " +
                            script.file
                      : "The stand-in compiler has no program for this source: there is no "
                        "script " +
                            script.file});
        // A compile for debugging: asked for by the host, or by the source's
        // own "#device ICD=TRUE", as a compiler takes it. The files the
        // source includes are the compile's too: a build judges it by them.
        TSourceRead read;
        if (!link && readable) ReadSource(source, read);
        for (const auto& file : read.included)
            if (std::find(script.projectFiles.begin(), script.projectFiles.end(), file) ==
                script.projectFiles.end())
                script.projectFiles.push_back(file);
        const bool forDebug = (optionBits & COMPILE_FOR_DEBUG) != 0 || read.icd;
        TScratch scratch;
        std::optional<engine::TImage> image;
        std::optional<engine::TDebugInfo> debugInfo;
        if (readable && !script.image.empty()) {
            scratch.dir = Assemble(script.image, forDebug, script);
            CheckAssembledWhole(scratch.dir, outBase);
            // A C source gets the debug files of our compilers; a .asm
            // source keeps gpasm's listing and COD, and its COFF is made
            // from the image as a C source's is.
            if ((!asmSource || debugFormat == 4) && !HasErrors(script)) {
                const fs::path cod =
                    scratch.dir / (fs::path(script.image).stem().string() + ".cod");
                try {
                    image = engine::ReadGpasmCod(cod, script.image);
                } catch (const std::exception& e) {
                    script.messages.push_back(
                        {true, script.image, 1, 1, 1, kErrorScript, e.what()});
                }
            }
            if (image) {
                std::vector<engine::TDebugError> errs;
                debugInfo = engine::ResolveDebugInfo(
                    script.debug, *image, "ZUV " + EngineName() + " stand-in listing of " + source,
                    errs);
                for (const auto& e : errs)
                    script.messages.push_back(
                        {true, base + ".engine", e.scriptLine, 1, 1, kErrorScript, e.text});
            }
        }

        // What gpasm made is read now, and its folder goes before anything
        // waits (pause, busy).
        std::map<std::string, std::string> assembled;
        if (!scratch.dir.empty())
            for (const char* ext : {".hex", ".lst", ".cod"}) {
                const fs::path from = scratch.dir / (fs::path(script.image).stem().string() + ext);
                std::error_code ec;
                if (fs::exists(from, ec)) assembled[ext] = ReadText(from);
            }
        scratch.Remove();

        // The callback sequence.
        auto call = [&](int value, const std::string& text, int code) {
            if (statusCallback != nullptr)
                statusCallback(static_cast<uint8_t>(value), text.c_str(), code);
        };
        int errors = 0, warnings = 0;
        for (const auto& m : script.messages) (m.isError ? errors : warnings)++;
        if (!script.callbacks.empty()) {
            for (const auto& step : script.callbacks) call(step.value, step.text, step.code);
        } else {
            long lines = script.lines;
            if (lines < 0) {
                lines = 0;
                std::ifstream src(source);
                for (std::string l; std::getline(src, l);) ++lines;
            }
            call(0, "   Scanning " + fs::path(source).filename().string(), 70);
            while (lines > 0) {
                const long step = std::min<long>(lines, 105);
                call(0, "", static_cast<int>(150 + step));
                lines -= step;
            }
            if (errors == 0) {
                call(static_cast<uint8_t>(script.rom), "", 101);
                call(static_cast<uint8_t>(script.ram), "", 102);
            }
        }

        // The error file.
        std::string errName = errorFileName;
        const bool append = errName.rfind(">>", 0) == 0;
        if (append) errName.erase(0, 2);
        {
            std::ostringstream err;
            if (!script.tryName.empty())
                err << "*** This program is for another compiler - Try " << script.tryName
                    << "\r\n";
            for (const auto& m : script.messages)
                err << (m.isError ? "*** Error " : ">>> Warning ") << m.number << " \"" << m.file
                    << "\" Line " << m.line << "(" << m.col << "," << m.endCol << "): " << m.text
                    << "\r\n";
            err << "      " << errors << " Errors,  " << warnings << " Warnings.\r\n";
            engine::WriteFileWhole(errName, err.str(), append);
        }
        if (!script.messages.empty())
            *lastMessage = static_cast<uint16_t>(script.messages.back().number);

        const TMessage* first = nullptr;
        for (const auto& m : script.messages)
            if (m.isError) {
                first = &m;
                break;
            }
        if (first == nullptr && !script.tryName.empty()) {
            static const TMessage tryError{true, source, 1, 1, 1, 0, ""};
            first = &tryError;
            CopyText(errorMessage, "This program is for another compiler - Try " + script.tryName);
        }
        if (first != nullptr) {
            if (!first->text.empty()) CopyText(errorMessage, first->text);
            CopyText(errorFile, first->file);
            *errorLine = static_cast<uint16_t>(first->line);
            *errorColumn = static_cast<uint16_t>(first->col);
            *errorEndColumn = static_cast<uint16_t>(first->endCol);
            return COMPILE_RESULT_ERRORS;
        }
        *processor = static_cast<uint16_t>(script.processor);

        // The outputs of a clean compile.
        auto fromImage = [&](const std::string& ext, const fs::path& to) {
            const auto file = assembled.find(ext);
            if (file == assembled.end()) return false;
            WriteText(to, file->second);
            return true;
        };
        std::vector<std::pair<std::string, std::string>> outputs{{"Errors:", errName}};
        TPauseSignals pauseSignals(script.pause > 0 && !script.busy);
        if (unit) {
            // The object carries the unit's program, for the link to take:
            // none without a script, as a whole compile makes none.
            std::string program;
            if (script.found || !script.image.empty()) {
                const auto hex = assembled.find(".hex");
                program = ObjectProgram(hex == assembled.end() ? ":00000001FF\r\n" : hex->second);
                if (!script.debug.part.empty()) program += ";" + script.debug.part + "\n";
            }
            WriteText(base + ".o", "stand-in object of " + source + "\n" + program);
            outputs.push_back({"Object:", base + ".o"});
            call(0, "   Object written", 94);
            Pause(script.pause, script.busy, pauseSignals);
        } else {
            if (!fromImage(".hex", hexPath))
                WriteText(hexPath, objectsHold ? linked : ":00000001FF\r\n");
            const std::string part = !script.debug.part.empty() ? script.debug.part
                                     : objectsHold              ? objectsPart
                                                                : std::string();
            if (!part.empty()) AppendPartLine(hexPath, part);
            outputs.push_back({"Program:", hexPath});
            call(0, "   Program written", 80);
            Pause(script.pause, script.busy, pauseSignals);
            if (debugInfo)
                WriteText(outBase + ".lst", engine::ListingText(*debugInfo));
            else if (!fromImage(".lst", outBase + ".lst"))
                WriteText(outBase + ".lst", "Listing of " + source + "\r\n");
            outputs.push_back({"Listing:", outBase + ".lst"});
            call(0, "   Listing written", 93);
            bool debugFile = false;
            if (debugFormat == 1 || debugFormat == 3) {
                if (debugInfo) {
                    std::string name = EngineName();
                    for (char& c : name)
                        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    engine::WriteCod(outBase + ".cod", *debugInfo, *image,
                                     {source, name, kVersion, debugFormat == 3});
                    debugFile = true;
                } else {
                    debugFile = fromImage(".cod", outBase + ".cod");
                }
                if (debugFile) outputs.push_back({"Debug:", outBase + ".cod"});
            } else if (debugFormat == 4 && debugInfo) {
                engine::WriteCoff(outBase + ".cof", *debugInfo, *image,
                                  static_cast<uint32_t>(script.processor), outBase + ".lst");
                outputs.push_back({"Debug:", outBase + ".cof"});
                debugFile = true;
            }
            if (debugFile) call(0, "   Debug file written", debugFormat == 4 ? 99 : 98);
        }
        if (optionBits & COMPILE_KEEP_TRE) {
            WriteText(outBase + ".tre", "Call tree of " + source + "\r\n");
            outputs.push_back({"Call tree:", outBase + ".tre"});
            call(0, "   Call tree written", 91);
        }
        if (optionBits & COMPILE_KEEP_STA) {
            WriteText(outBase + ".sta", "Statistics of " + source + "\r\n");
            outputs.push_back({"Statistics:", outBase + ".sta"});
            call(0, "   Statistics written", 92);
        }

        std::ostringstream sym;
        sym << "Project Files:\r\n    " << source << "\r\n";
        for (const auto& f : script.projectFiles) sym << "    " << f << "\r\n";
        for (const auto& u : linkUnits) sym << "    " << u << ".c (link)\r\n";
        sym << "\r\nOutput Files:\r\n";
        char label[32];
        for (const auto& [name, path] : outputs) {
            std::snprintf(label, sizeof label, "   %-14s", name.c_str());
            sym << label << path << "\r\n";
        }
        if (!script.imports.empty()) {
            sym << "\r\nImported Files:\r\n";
            for (const auto& i : script.imports) sym << "    " << i << "\r\n";
        }
        sym << "\r\nCompiler Settings:\r\n    Compiler:       " << EngineName() << "\r\n"
            << "    Processor:      " << Hex(*processor) << "\r\n";
        if (debugFormat == 3) sym << "    Debug/eCOD:     Yes\r\n";
        if (debugFormat == 4) sym << "    Debug/COFF:     Yes\r\n";
        sym << "    ICD Provisions: " << (forDebug ? "Yes" : "No") << "\r\n";
        WriteText(outBase + (unit ? ".osym" : ".sym"), sym.str());
        call(0, unit ? "   Unit symbols written" : "   Symbols written", 90);
        return COMPILE_RESULT_OK;
    } catch (const engine::EWriteFailed& e) {
        // An engine that could not write a file says so in its result; the
        // error file may be the one that failed.
        CopyText(errorMessage, e.what());
        return COMPILE_RESULT_FAILED;
    } catch (...) {
        // Nothing unwinds into the caller.
        CopyText(errorMessage, "The stand-in engine failed");
        return COMPILE_RESULT_FAILED;
    }
}
