// What the fuzz targets share: a scratch folder for readers that take a
// path, a reader of the input's leading control bytes, and a user interface
// that answers every box at once without keeping it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace fuzzsupport {

// A folder of this process, removed at exit: in memory where the system has
// such a folder, as the writers sync each file. The state folder points into
// it, so traces and dumps the libraries write stay there too.
inline const std::filesystem::path& Scratch() {
    static const struct TScratch {
        std::filesystem::path path;
        TScratch() {
            std::error_code ec;
            std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                             ? std::filesystem::path("/dev/shm")
                                             : std::filesystem::temp_directory_path();
            std::string templ = (base / "qelfuzz.XXXXXX").string();
            if (::mkdtemp(templ.data()) == nullptr) std::abort();
            path = templ;
            ::setenv("XDG_STATE_HOME", (path / "state").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (path / "config").c_str(), 1);
        }
        ~TScratch() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } scratch;
    return scratch.path;
}

// Ends the run when a property of the target does not hold, naming the
// line that states it.
// (std::source_location is missing from the clang the fuzzers build with.)
inline void Expect(bool holds, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (holds) return;
    std::fprintf(stderr, "%s:%d: the property does not hold\n", file, line);
    std::abort();
}

// Writes bytes to a file of the scratch folder and returns its path.
inline std::filesystem::path WriteFile(const std::string& name, std::span<const uint8_t> bytes) {
    std::filesystem::path path = Scratch() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) std::abort();
    return path;
}

inline std::filesystem::path WriteFile(const std::string& name, std::string_view text) {
    return WriteFile(name, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// The input's lines, split at each LF: a command line, one parameter a line.
inline std::vector<std::string> Lines(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Takes control values from the front of the input; past its end they read 0.
class TInput {
 public:
    TInput(const uint8_t* data, size_t size) : rest_(data, size) {}

    uint8_t Byte() {
        if (rest_.empty()) return 0;
        uint8_t b = rest_[0];
        rest_ = rest_.subspan(1);
        return b;
    }
    uint16_t U16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
    uint32_t U32() { return U16() | static_cast<uint32_t>(U16()) << 16; }
    // Up to n bytes.
    std::span<const uint8_t> Take(size_t n) {
        auto part = rest_.first(std::min(n, rest_.size()));
        rest_ = rest_.subspan(part.size());
        return part;
    }
    std::span<const uint8_t> Rest() const { return rest_; }
    std::string RestText() const {
        return std::string(reinterpret_cast<const char*>(rest_.data()), rest_.size());
    }
    bool Empty() const { return rest_.empty(); }

 private:
    std::span<const uint8_t> rest_;
};

// Answers every box with Cancel (or OK), every input query as cancelled.
class TQuietUi final : public platform::ui::TUserInterface {
 public:
    int QueryBox(const std::string&, const std::string&, int, platform::ui::TBoxKind) override {
        return platform::ui::qrCancel;
    }
    void MessageBox(const std::string&, const std::string&, platform::ui::TBoxKind) override {}
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
};

inline void InstallQuietUi() {
    static TQuietUi ui;
    platform::ui::SetUi(&ui);
}

}  // namespace fuzzsupport
