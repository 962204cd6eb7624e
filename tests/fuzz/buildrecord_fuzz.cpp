// The build record: what a compile was asked, kept beside its symbol file
// (blink.made, unit2.omade), which a build reads back to judge a unit
// current and a user may copy, cut or edit. The first byte picks the
// record: the rest of the input as it stands, or the record of settings the
// input gives (each text a length byte and its bytes, each number two
// bytes, then the outputs written) with one byte of it changed, cut or
// added where the input says. The settings the build asks are the
// record's own, or the input's, with one changed; an output the settings
// ask for may be gone.
//
// What holds: the reader takes exactly the texts the writer writes (a text
// it reads is written back byte for byte; a record written is read back
// whole), and a unit is judged current exactly when the record holds the
// settings the build asks, names no file but the outputs they ask for, and
// every output they ask for that the engine must write, or that the record
// says it wrote, is there.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "compiler/buildunits.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

namespace fs = std::filesystem;

std::string Text(fuzzsupport::TInput& in) {
    const auto bytes = in.Take(in.Byte() % 24);
    return std::string(bytes.begin(), bytes.end());
}

// Where the compile's outputs lie.
const fs::path& Folder() {
    static const fs::path folder = fuzzsupport::Scratch() / "unit";
    return folder;
}

shell::TCompileSettings Settings(fuzzsupport::TInput& in) {
    const std::string modes[] = {"hex", "E", "bin", "",
                                 "L" + (Folder() / "prog.hex").string() + "=a.o,b"};
    shell::TCompileSettings s;
    s.compiler = Text(in);
    s.baseDir = Text(in);
    s.includeDirs = Text(in);
    s.globalDefines = Text(in);
    s.sourceExt = Text(in);
    s.outputMode = modes[in.Byte() % 5];
    s.debugFormat = in.Byte() % 7;
    s.objectFormat = in.U16();
    s.listFormat = in.U16();
    s.yLevel = in.U16();
    s.optionBits = in.U16();
    return s;
}

void Touch(const fs::path& file, const std::string& text, fs::file_time_type when) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    fs::last_write_time(file, when);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::TInput in(data, size);
    const uint8_t form = in.Byte();
    std::string text;
    shell::TCompileSettings asked;
    if (form % 2 == 0) {
        text = in.RestText();
        if (const auto read = shell::ParseBuildRecord(text)) asked = read->settings;
    } else {
        shell::TBuildRecord record{Settings(in), {}};
        for (size_t n = in.Byte() % 5; n > 0; --n) {
            static const char* const kExts[] = {".hex", ".lst", ".sym", ".cod", ".tre", ".o"};
            record.written.push_back("main" + std::string(kExts[in.Byte() % 6]));
        }
        if (in.Byte() % 4 == 0) record.written.push_back(Text(in));
        // A name with a folder, or no file's name, is no output's: the
        // writer writes the names of files in the outputs' folder.
        record.written.erase(std::remove_if(record.written.begin(), record.written.end(),
                                            [](const std::string& n) {
                                                return n.empty() || n == "." || n == ".." ||
                                                       n.find_first_of(std::string("/\0", 2)) !=
                                                           std::string::npos;
                                            }),
                             record.written.end());
        asked = record.settings;
        text = shell::BuildRecordText(record);
        // The writer's text is read back whole.
        const auto back = shell::ParseBuildRecord(text);
        fuzzsupport::Expect(back && *back == record);
        // One byte changed, cut after or added, where the input says.
        const uint8_t how = in.Byte();
        const size_t at = text.empty() ? 0 : in.U16() % text.size();
        if (how % 4 == 1 && !text.empty()) text[at] = static_cast<char>(in.Byte());
        if (how % 4 == 2) text.resize(at);
        if (how % 4 == 3) text.insert(at, 1, static_cast<char>(in.Byte()));
    }
    // The reader takes only what the writer writes.
    const std::optional<shell::TBuildRecord> read = shell::ParseBuildRecord(text);
    if (read) fuzzsupport::Expect(shell::BuildRecordText(*read) == text);

    // The build asks for these settings, or for one of them changed.
    const uint8_t change = in.Byte();
    if (change % 3 == 1) asked.globalDefines += "DEBUG_LED=1\t";
    if (change % 3 == 2) asked.debugFormat = static_cast<uint16_t>((asked.debugFormat + 1) % 6);

    // A compile's outputs: the source older than all of them, every output
    // the settings ask for there, one perhaps gone; the record last.
    const fs::path& folder = Folder();
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    const std::string base = (folder / "main").string();
    const bool unit = asked.outputMode == "E";
    const std::string sym = base + (unit ? ".osym" : ".sym");
    const std::string output = unit ? base + ".o" : base + ".hex";
    const auto now = fs::file_time_type::clock::now();
    Touch(base + ".c", "int x;\n", now - std::chrono::seconds(100));
    const std::vector<shell::TOutputFile> outputs = shell::CompileOutputFiles(base, asked);
    for (const auto& f : outputs)
        if (!f.record && fs::path(f.path).parent_path() == folder)
            Touch(f.path, "an output", now - std::chrono::seconds(10));
    Touch(sym, "Project Files:\r\n    " + base + ".c\r\n", now - std::chrono::seconds(10));
    Touch(output, ":00000001FF\r\n", now - std::chrono::seconds(10));
    const uint8_t goneAt = in.Byte();
    std::string gone;
    if (goneAt < outputs.size() && !outputs[goneAt].record) {
        gone = fs::path(outputs[goneAt].path).filename().string();
        fs::remove(outputs[goneAt].path, ec);
    }
    Touch(shell::BuildRecordFileOf(sym), text, now);

    bool expected = read && read->settings == asked;
    if (expected) {
        for (const auto& name : read->written)
            expected = expected && std::any_of(outputs.begin(), outputs.end(), [&](const auto& f) {
                           return !f.record && fs::path(f.path).filename() == name;
                       });
        for (const auto& f : outputs) {
            if (f.record) continue;
            const std::string name = fs::path(f.path).filename().string();
            const bool written =
                std::find(read->written.begin(), read->written.end(), name) != read->written.end();
            if ((written || !f.optional) && !fs::exists(f.path)) expected = false;
        }
    }
    // The program and the symbol file the judgement names are there.
    expected = expected && fs::exists(sym) && fs::exists(output);
    const bool judged = shell::OutputsCurrent(sym, output, &asked);
    if (judged != expected)
        std::fprintf(stderr, "judged %d, expected %d, gone %s\n", judged, expected, gone.c_str());
    fuzzsupport::Expect(judged == expected);
    fuzzsupport::Expect(shell::CompiledAsAsked(sym, asked) == (read && read->settings == asked));
    fs::remove_all(folder, ec);
    return 0;
}
