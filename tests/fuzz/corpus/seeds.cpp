// Writes the seeds of the fuzz corpora that no public tool makes: COD and
// COFF files with our compilers' records, a small devices.dat, and frames of
// the ICD link. make.sh builds and runs it; the argument is the corpus folder.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/coffwriter.h"
#include "tests/watch/codwriter.h"

namespace {

using qeltest::CodWriter;
using qeltest::CoffWriter;
using TBytes = std::vector<uint8_t>;

// Corpus root folder. main sets it from its argument before any Write call, and every seed path is
// built under it.
std::filesystem::path root;

// Writes one seed as root/target/name. The folder is created if missing, and an existing file of
// that name is truncated, so rerunning the tool replaces seeds instead of appending to them.
void Write(const std::string& target, const std::string& name, const TBytes& bytes) {
    std::filesystem::create_directories(root / target);
    std::ofstream out(root / target / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// main (file 0, lines 3-6) calls add(a, b) (line 12) with a local; a global
// total; a second directory at 0x300000 for configuration words.
TBytes Cod() {
    // The enumerators run from 24 to 29, one per entry of longSymbols and of the Idents list, in
    // the same order; the scope and function records below refer to them by these values.
    enum : uint16_t { idMain = 24, idAdd, idA, idB, idTotal, idTmp };
    CodWriter w;
    CodWriter::Directory d;
    d.lines = {
        {0, 0, 0, 1},         {0, 0x80, 3, 0x0000}, {0, 0x02, 4, 0x0000},
        {0, 0x80, 5, 0x0004}, {0, 0x00, 5, 0x0006}, {0, 0x80, 12, 0x0020},
        {1, 0x84, 2, 0x0060}, {1, 0x80, 7, 0x0062}, {0, 0x06, 30, 0x0070},
    };
    d.longSymbols = {"main", "?add", "a", "b", "total", "tmp"};
    d.records.push_back(CodWriter::Compiler('3', {0, 16, 11, 9, 10}, 0x11, 0x22));
    d.records.push_back(CodWriter::FileName(0, "main.c"));
    d.records.push_back(CodWriter::FileName(1, "util.c"));
    d.records.push_back(CodWriter::ScopeMap(0, {{idMain, 1}, {idAdd, 10}}));
    for (auto& r : CodWriter::Idents({
             {.kind = 4},
             {.type = 11, .kind = 4},
             {.scope = idAdd, .type = 8, .location = 0x20, .bits = 8, .kind = 6},
             {.scope = idAdd, .type = 8, .location = 0x21, .bits = 8, .kind = 6},
             {.type = 10, .location = 0x22, .bits = 16, .kind = 2},
             {.scope = idAdd, .type = 8, .location = 0x24, .bits = 8, .kind = 2},
         }))
        d.records.push_back(r);
    d.records.push_back(CodWriter::Define("LIMIT 10"));
    for (auto& r : CodWriter::Functions({{idMain, 0, 0x0000, 0x0010}, {idAdd, 0, 0x0020, 0x0040}}))
        d.records.push_back(r);
    for (auto& r : CodWriter::Functions({{idTmp, 0x8000 | idAdd, 0x28, 0x2F}}, true))
        d.records.push_back(r);
    w.dirs.push_back(d);
    CodWriter::Directory config;
    // A high part of 0x30 puts this directory's addresses at 0x300000, the configuration range
    // named above.
    config.highAddress = 0x30;
    config.lines = {{0, 0, 0, 0}, {0, 0x80, 40, 0}};
    w.dirs.push_back(config);
    return w.Build();
}

// The same program as an extended COFF file, with the identifier table
// appended after the extension.
TBytes Coff() {
    using S = CoffWriter::Symbol;
    CoffWriter w;
    w.ext = CoffWriter::Ext{};
    w.ext->listFile = "prog.lst";
    w.extraStrings = {"main.c", "10"};
    // ten lies 7 bytes past mainC, the length of "main.c" with its terminating byte, so both
    // offsets assume extraStrings are laid out back to back in the order given.
    const uint32_t mainC = 4 + 9, ten = mainC + 7;
    w.symbols = {
        S{".file", 0, -2, 0, 103, {CoffWriter::Aux({{0, mainC}})}},
        S{"main", 0x00, 1, 0x20, 2, {CoffWriter::Aux({})}},
        S{".ef", 0x10, 1, 0, 101, {CoffWriter::Aux({})}},
        S{"add", 0x20, 1, 0x20, 2, {CoffWriter::Aux({})}},
        S{".bf", 0x20, 1, 0, 101, {CoffWriter::Aux({})}},
        S{".ef", 0x40, 1, 0, 101, {CoffWriter::Aux({})}},
        S{"LIMIT", ten, 0, 0, 201, {}},
        S{".zuvext", 0, 0, 0, 2, {}},
        S{".zuvptr", 16, 0, 0, 2, {}},
        S{".zuvcase", 1, 0, 0, 2, {}},
        S{"total", 0x22, 2, 0x0A, 2, {}},
        S{"arr", 0x30, 2, 0x38, 2, {CoffWriter::Aux({}, {{6, 4}, {8, 4}})}},
    };
    auto text =
        CoffWriter::MakeSection(".text", 0, 0x20, TBytes{0x83, 0x12, 0x08, 0x00, 0xFF, 0x30});
    text.lines = {{0, 3, 0x00, 1, 1}, {0, 5, 0x04, 1, 1}, {0, 12, 0x20, 1, 3}};
    text.relocs = {{0, 10, 0, 1}};
    w.sections.push_back(text);
    // The .udata section has a size of 0x20 but no bytes, and noData marks that it carries no raw
    // data in the file.
    auto data = CoffWriter::MakeSection(".udata", 0x20, 0x80, {});
    data.size = 0x20;
    data.noData = true;
    w.sections.push_back(data);
    w.ext->listLines = {{3, 0x00}, {5, 0x04}, {12, 0x20}};
    w.ext->functions = {{1, 0, 0}, {3, 1, 0}};
    struct Id {
        const char* name;
        uint16_t scope, type, location, bits;
        uint8_t kind;
    } ids[] = {{"add", 0, 11, 0, 0, 4}, {"a", 24, 8, 0x20, 8, 6}, {"total", 0, 10, 0x22, 16, 2}};
    TBytes& t = w.trailing;
    // The appended identifier table is a 32-bit count (3 here) followed by fixed-size records.
    CodWriter::AppendU32(t, std::size(ids));
    for (const Id& id : ids) {
        // Each name field is 42 bytes: a length byte, then the characters, zero padded. A name
        // therefore fits only up to 41 characters; "total", for example, gives 5 followed by its
        // five letters.
        TBytes name(42, 0);
        name[0] = static_cast<uint8_t>(std::strlen(id.name));
        std::memcpy(&name[1], id.name, name[0]);
        t.insert(t.end(), name.begin(), name.end());
        // Seven 16-bit fields follow, with zeros between the scope, type and location values, then
        // the kind byte and four zero bytes, so each record takes 42 + 14 + 5 = 61 bytes.
        for (uint16_t v :
             {uint16_t{0}, id.scope, uint16_t{0}, id.type, uint16_t{0}, id.location, id.bits})
            CodWriter::AppendU16(t, v);
        for (uint8_t b : {id.kind, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}}) t.push_back(b);
    }
    return w.Build();
}

// Header blocks with two fuse names, a 14-bit device and a two-block ICD
// style record.
TBytes DevicesDat() {
    // The file starts with four 1024-byte blocks, all zero except what put and put16 write below.
    TBytes file(4 * 1024, 0);
    auto put = [&file](size_t at, const std::string& s) {
        std::memcpy(&file[at], s.data(), s.size());
    };
    // Writes v low byte first, so 0x877A is stored as 0x7A, then 0x87.
    auto put16 = [&file](size_t at, uint16_t v) {
        file[at] = static_cast<uint8_t>(v);
        file[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put(0, "@3");
    // The length 13 keeps the embedded zero bytes; built from the literal alone, the string would
    // stop at the first zero.
    put(2, std::string("NOWDT\0DEBUG\0\0", 13));
    put(1024, "@A");
    size_t dev = 2048;
    file[dev + 512] = 10;
    put(dev + 513, "PIC16F877A");
    put16(dev + 528, 877);
    file[dev + 530] = 1;     // 14-bit
    put16(dev + 532, 8192);  // program words
    put16(dev + 824, 0x877A);
    size_t icd = 3072;
    file[icd + 512] = 5;
    put(icd + 513, "@ICDA");
    file[icd + 1023] = 1;  // a second block follows
    // The flag just set announces a block after the ICD record's, so the file grows by one more
    // 1024-byte block to 5 KB.
    file.resize(5 * 1024, 0);
    file[icd + 528] = 0xC0;
    return file;
}

// One ICD frame: start, length, code, payload, XOR of length to payload.
TBytes Frame(uint8_t code, TBytes payload) {
    // The length byte counts the code plus the payload: Frame(0x44, {1, 2, 3}) starts 0x04, 4,
    // 0x44.
    TBytes f{0x04, static_cast<uint8_t>(1 + payload.size()), code};
    f.insert(f.end(), payload.begin(), payload.end());
    uint8_t x = 0;
    // The XOR starts at index 1, so the start byte is left out: for Frame(0x44, {}) the check byte
    // is 1 ^ 0x44 = 0x45.
    for (size_t i = 1; i < f.size(); ++i) x ^= f[i];
    f.push_back(x);
    return f;
}

// Operations, then chunks of (delay, length, bytes).
TBytes Link(TBytes ops, std::vector<TBytes> chunks) {
    // The layout is a count byte, the operations, then for each chunk a delay of 1, its length and
    // its bytes. Link({0, 2, 6}, ...) begins 3, 0, 2, 6, and an empty chunk gives just 1, 0.
    TBytes in{static_cast<uint8_t>(ops.size())};
    in.insert(in.end(), ops.begin(), ops.end());
    for (const TBytes& c : chunks) {
        in.push_back(1);
        in.push_back(static_cast<uint8_t>(c.size()));
        in.insert(in.end(), c.begin(), c.end());
    }
    return in;
}

}  // namespace

int main(int argc, char** argv) {
    // Without exactly one argument, the tool writes nothing and exits with status 2.
    if (argc != 2) return 2;
    root = argv[1];
    // Cod() and Coff() are built once per call, so the watch corpus and the dump corpus each get
    // the same bytes.
    Write("watch_cod", "seed-program.cod", Cod());
    Write("coddump", "seed-program.cod", Cod());
    Write("watch_coff", "seed-program.cof", Coff());
    Write("coff", "seed-program.cof", Coff());
    Write("devicedb", "seed-devices.dat", DevicesDat());
    // Receive a packet, expect 0x44, the announcement, a firmware version.
    Write("linkframes", "seed-receive",
          Link({0, 2, 6}, {Frame(0x44, {1, 2, 3}), Frame(0x44, {}), Frame(0x90, {})}));
    // The empty first chunk still adds a delay and a zero length before any reply bytes.
    Write("linkframes", "seed-send",
          Link({4, 5, 9}, {{}, {0x06}, {0x06}, Frame(0x14, {}), {0x06}, Frame(0x41, {1, 2, 3})}));
    Write("linkframes", "seed-userstream",
          Link({1, 1, 1}, {{0x08, 0x01}, {0x08, 0x02, 0x08, 0x41}, {0x07}}));
    Write("linkframes", "seed-bootloader",
          Link({6}, {Frame(0xE4, {0, 0, 3}), {0x06}, Frame(0x90, {})}));
    Write("linkframes", "seed-microchip",
          Link({16, 17, 18}, {{}, {0x12, 0x34}, {0x5A, 0x5A}, {0x01, 0x02, 0x03}}));
    return 0;
}
