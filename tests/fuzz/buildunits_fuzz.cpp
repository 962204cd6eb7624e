// Where a symbol file's "Project Files:" lie, and whether a compile's
// outputs stand for them (the judgement a build, BUILD= too, makes of each
// unit). The input lays out a compile in folders of its own: the folder it
// ran in, the source as it was named there (whole, or relative with ".."
// before its folders), the files it lists (each relative to that folder or
// whole, ".." and "." anywhere in them, there or gone, older or newer than
// the symbol file), the program or object, and the reader: its working
// folder, its spelling of the symbol file (whole, relative, through a linked
// folder) and whether the symbol file was copied to another folder.
//
// The reading held against it is this target's own: a symbol file names
// its source first, so it was written by a compile that ran in any folder
// X from which that name leads to the symbol file's folder. A listed name
// is placed when every such X leads it to one file (the kernel's reading
// of X/name, through links), and it is that file; a name X does not decide
// (no X, or two that part) is not placed. A name placed names that file;
// a plain name (folders after the ".." it begins with) that one file
// stands for is placed. The outputs are current when the symbol file names
// a file, each placed, there and no newer than the symbol file, and the
// output is there and not empty.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "compiler/buildunits.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

namespace fs = std::filesystem;
using fuzzsupport::Expect;

constexpr const char* kFolders[] = {"src", "sub", "a", "inc"};
constexpr const char* kFiles[] = {"x.h", "y.c", "main.c"};

// One listed file as the compile named it.
struct TEntry {
    std::string name;
    bool plain = true;  // no ".." after a folder's name
};

std::string Pick(const char* const* list, size_t count, uint8_t b) { return list[b % count]; }

// The kernel's reading of a path: the links of the part that is there
// taken, the rest as written.
fs::path Real(const fs::path& p) {
    std::error_code ec;
    fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return ec ? p.lexically_normal() : r;
}

bool Inside(const fs::path& p, const fs::path& root) {
    const std::string s = Real(p).string(), r = root.string();
    return s.size() > r.size() && s.compare(0, r.size(), r) == 0 && s[r.size()] == '/';
}

// The folders a name passes through from base, so that the kernel can
// take a ".." after one; none outside root.
void MakeWay(const fs::path& base, const std::string& name, const fs::path& root) {
    fs::path at = base;
    const fs::path path(name);
    for (auto part = path.begin(); part != path.end(); ++part) {
        if (std::next(part) == path.end()) break;
        if (part->empty() || *part == ".") continue;
        at = *part == ".." ? at.parent_path() : at / *part;
        std::error_code ec;
        if (*part != ".." && Inside(at, root)) fs::create_directory(at, ec);
    }
}

void Touch(const fs::path& file, const std::string& text, fs::file_time_type when) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    fs::last_write_time(file, when);
}

// A name of count ".." then the folders the input picks; noise puts "."
// and doubled separators in.
std::string RelativeName(fuzzsupport::TInput& in, size_t ups, size_t folders, bool noise,
                         const std::string& file, bool* plain) {
    std::string name = noise ? "./" : "";
    for (size_t i = 0; i < ups; ++i) name += "../";
    for (size_t i = 0; i < folders; ++i) {
        const uint8_t b = in.Byte();
        // A ".." after a folder's name, when the input asks for one.
        if (plain == nullptr || b < 0xE0) {
            name += Pick(kFolders, 4, b) + (noise && b % 2 ? "//" : "/");
        } else {
            name += Pick(kFolders, 4, b) + "/../";
            *plain = false;
        }
    }
    return name + file;
}

struct TLayout {
    fs::path root;     // everything lives below it
    fs::path compile;  // where the compile ran
    std::string source;
    std::vector<TEntry> entries;  // the source's own line first
    fs::path symFolder;           // where the symbol file is read
    std::string symSpelled;       // as the reader names it
    bool unit = false;            // an .osym and .o of a separately linked unit
    int output = 0;               // 0 there, 1 empty, 2 gone
};

// The compile folders a symbol file in folder can come from: none when its
// first name is no source of its name, or leads nowhere near it; else two
// that differ wherever the name leaves them open (one when it leaves
// nothing open).
std::vector<fs::path> CompileFolders(const TLayout& l) {
    if (l.entries.empty()) return {};
    const fs::path first = l.entries.front().name;
    if (first.stem() != "main") return {};
    fs::path folder;
    for (const auto& part : first.parent_path())
        if (!part.empty() && part != ".") folder /= part;
    const fs::path here = Real(l.symFolder);
    if (first.is_absolute()) {
        std::error_code ec;
        if (!fs::equivalent(first.parent_path(), l.symFolder, ec) || ec) return {};
        // Any folder: two far apart.
        return {l.root / "w", l.root / "w" / "c1" / "c2" / "c3"};
    }
    size_t ups = 0;
    std::vector<std::string> names;
    for (const auto& part : folder) {
        if (part == ".." && names.empty())
            ++ups;
        else
            names.push_back(part.string());
    }
    fs::path above = here;
    for (auto n = names.rbegin(); n != names.rend(); ++n) {
        if (above.filename() != *n) return {};
        above = above.parent_path();
    }
    if (ups == 0) return {above};
    fs::path one = above, two = above;
    for (size_t i = 0; i < ups; ++i) {
        one /= "p" + std::to_string(i);
        two /= "q" + std::to_string(i);
    }
    if (!Inside(one, l.root) || !Inside(two, l.root)) return {};
    fs::create_directories(one);
    fs::create_directories(two);
    return {one, two};
}

// The one file every compile folder leads a name to, or none.
std::optional<fs::path> Decided(const std::vector<fs::path>& folders, const std::string& name) {
    if (folders.empty()) return std::nullopt;
    std::optional<fs::path> file;
    for (const fs::path& x : folders) {
        const fs::path there = fs::path(name).is_absolute() ? fs::path(name) : x / name;
        const fs::path real = Real(there);
        if (file && *file != real) return std::nullopt;
        file = real;
    }
    return file;
}

class TScopedCwd {
 public:
    explicit TScopedCwd(const fs::path& to) : old_(fs::current_path()) { fs::current_path(to); }
    ~TScopedCwd() { fs::current_path(old_); }

 private:
    fs::path old_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::TInput in(data, size);
    TLayout l;
    l.root = Real(fuzzsupport::Scratch()) / "layout";
    std::error_code ec;
    fs::remove_all(l.root, ec);
    l.compile = l.root / "w" / "c1" / "c2" / "c3";
    fs::create_directories(l.compile);
    const auto now = fs::file_time_type::clock::now();
    const auto symTime = now - std::chrono::seconds(100);

    // The source, as the compile was given it.
    const uint8_t form = in.Byte();
    const size_t ups = form % 3, folders = form / 3 % 3;
    const bool absolute = form / 9 % 2 != 0, noise = form / 18 % 2 != 0;
    const bool noSourceFirst = form / 36 % 2 != 0;
    l.unit = form / 72 % 2 != 0;
    std::string source = RelativeName(in, ups, folders, false, "main.c", nullptr);
    const fs::path sourceFile = Real(l.compile / source);
    if (absolute) source = sourceFile.string();
    Touch(sourceFile, "int x;\n", symTime - std::chrono::seconds(in.Byte() % 2 ? -5 : 5));
    const fs::path written = sourceFile.parent_path();

    // The files it lists: the source first, unless the input says not;
    // each there or gone, older or newer than the symbol file.
    if (noSourceFirst)
        l.entries.push_back({Pick(kFiles, 2, in.Byte())});
    else
        l.entries.push_back({noise && !absolute ? "./" + source : source});
    for (size_t n = in.Byte() % 6; n > 0 && !in.Empty(); --n) {
        const uint8_t kind = in.Byte(), flags = in.Byte();
        TEntry e;
        const std::string file = Pick(kFiles, 3, flags);
        e.name = RelativeName(in, kind % 4, kind / 4 % 3, kind / 12 % 2 != 0, file, &e.plain);
        MakeWay(l.compile, e.name, l.root);
        const fs::path target = Real(l.compile / e.name);
        if (kind / 24 % 3 == 0) e.name = target.string();
        // The compile's files stay in the layout's folders.
        if (!Inside(target, l.root)) continue;
        if (flags / 3 % 4 != 0) {
            std::error_code made;
            fs::create_directories(target.parent_path(), made);
            if (made || fs::is_directory(target)) continue;
            // Newer by a nanosecond, as old, or older.
            const auto age = flags / 12 % 4;
            Touch(target, "int y;\n",
                  symTime + (age == 0   ? std::chrono::nanoseconds(1)
                             : age == 1 ? std::chrono::nanoseconds(0)
                                        : std::chrono::nanoseconds(-7'000'000'000)));
        }
        l.entries.push_back(e);
    }

    // The symbol file and the output, beside the source.
    std::string text = "Compiler Settings:\r\n    Processor:      877\r\n\r\nProject Files:\r\n";
    const char* eol = in.Byte() % 2 ? "\r\n" : "\n";
    for (const TEntry& e : l.entries) text += "    " + e.name + (noise ? " \t" : "") + eol;
    text += std::string("    lib.c (link)") + eol + eol + "Output Files:" + eol;
    const std::string sym = l.unit ? "main.osym" : "main.sym";
    const std::string out = l.unit ? "main.o" : "main.hex";
    Touch(written / sym, text, symTime);
    l.output = in.Byte() % 3;
    if (l.output != 2) Touch(written / out, l.output == 0 ? ":00000001FF\r\n" : "", symTime);

    // The reader: the symbol file copied away, perhaps; its working folder;
    // its spelling of the symbol file.
    l.symFolder = written;
    const uint8_t reader = in.Byte();
    if (reader % 4 == 3) {
        fs::path copy = l.root / "w" / "m";
        for (size_t n = in.Byte() % 3; n > 0; --n) copy /= Pick(kFolders, 4, in.Byte());
        if (copy != written) {
            fs::create_directories(copy);
            for (const std::string& f : {sym, out})
                if (fs::exists(written / f)) {
                    fs::copy_file(written / f, copy / f, fs::copy_options::overwrite_existing);
                    fs::last_write_time(copy / f, symTime);
                }
            l.symFolder = copy;
        }
    }
    const fs::path cwd = reader / 4 % 3 == 0   ? l.root
                         : reader / 4 % 3 == 1 ? l.compile
                                               : l.root / "w" / "elsewhere";
    fs::create_directories(cwd);
    switch (reader / 12 % 3) {
        case 0:
            l.symSpelled = (l.symFolder / sym).string();
            break;
        case 1:
            l.symSpelled = (l.symFolder / sym).lexically_relative(cwd).string();
            break;
        default:
            // Through a link to the symbol file's folder or the one above.
            const fs::path target = reader / 36 % 2 ? l.symFolder : l.symFolder.parent_path();
            fs::create_directory_symlink(target, l.root / "lnk");
            l.symSpelled = (l.root / "lnk" / l.symFolder.lexically_relative(target) / sym)
                               .lexically_normal()
                               .string();
            break;
    }
    const std::vector<fs::path> compiles = CompileFolders(l);

    const TScopedCwd scoped(cwd);
    const std::vector<shell::TListedFile> listed = shell::ListedProjectFiles(l.symSpelled);
    Expect(listed.size() == l.entries.size());
    bool current = !l.entries.empty() && l.output == 0, plain = true;
    for (size_t i = 0; i < listed.size() && i < l.entries.size(); ++i) {
        const TEntry& e = l.entries[i];
        const std::optional<fs::path> file = Decided(compiles, e.name);
        // A name placed is the file every compile folder leads it to.
        if (listed[i].placed) {
            if (!file || Real(listed[i].path) != *file)
                std::fprintf(stderr, "%s placed at %s\n", e.name.c_str(), listed[i].path.c_str());
            Expect(file && Real(listed[i].path) == *file);
        }
        // A plain name that one file stands for is placed.
        if (e.plain) Expect(listed[i].placed == file.has_value());
        plain = plain && e.plain;
        struct stat st {};
        current = current && file && ::stat(file->c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                  fs::last_write_time(*file) <= symTime;
    }
    // The outputs stand for the sources when each is placed, there and no
    // newer; a name not plain may be left unplaced, and then they do not.
    const fs::path output = fs::path(l.symSpelled).parent_path() / out;
    const bool judged = shell::OutputsCurrent(l.symSpelled, output.string());
    if (plain) Expect(judged == current);
    if (judged) Expect(current);
    // A build of the project beside the symbol file compiles the unit when
    // its outputs do not stand for its sources.
    if (l.unit) {
        const fs::path pjt = fs::path(l.symSpelled).parent_path() / "build.pjt";
        std::ofstream((l.symFolder / "build.pjt").string(), std::ios::binary)
            << "[Units]\r\nCount=2\r\n1=main.c\r\n2=other.c (main)\r\nLink=1\r\n";
        std::string hex;
        shell::TStringList compile, objects, links;
        shell::CollectBuildUnits(pjt.string(), hex, compile, false, objects, links, false);
        const std::string unit = (fs::path(l.symSpelled).parent_path() / "main.c").string();
        bool compiled = false;
        for (const std::string& c : compile) compiled = compiled || c == unit;
        Expect(compiled == !judged);
    }
    fs::remove_all(l.root, ec);
    return 0;
}
