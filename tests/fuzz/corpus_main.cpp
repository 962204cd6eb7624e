// Runs a fuzz target over its corpus without libFuzzer: every file of the
// folders named on the command line (and every file named itself) goes to
// LLVMFuzzerTestOneInput once, in name order. Each input is a heap copy of
// exactly its size, so the sanitizers see a read past its end. The file is
// named before it runs, so that a crash report points at it. An input that
// runs longer than the fuzzer's timeout fails as it did there: the corpus
// keeps inputs that once took far longer than their size warrants.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// As scripts/fuzz runs the fuzzer (-timeout=10).
constexpr unsigned kTimeoutSeconds = 10;

void TimedOut(int) {
    static const char text[] = "the input ran longer than the fuzzer's timeout\n";
    (void)!::write(2, text, sizeof text - 1);
    ::_exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGALRM, TimedOut);
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg = argv[i];
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else {
            files.push_back(arg);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no corpus files given\n");
        return 1;
    }
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        std::fprintf(stderr, "running %s (%zu bytes)\n", file.c_str(), bytes.size());
        auto copy = std::make_unique<uint8_t[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), copy.get());
        ::alarm(kTimeoutSeconds);
        LLVMFuzzerTestOneInput(copy.get(), bytes.size());
        ::alarm(0);
    }
    std::fprintf(stderr, "%zu inputs ran\n", files.size());
    return 0;
}
