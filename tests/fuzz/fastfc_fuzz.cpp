// The File Compare tool's line diff engine. The first byte holds the
// options; the rest is the two files, split at the first zero byte. Its
// bytes also make two short integer arrays whose edit script must be a
// shortest one that turns the first into the second.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "ide/editor/fastfc.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

// Length of the longest common subsequence, the slow and sure way.
size_t LcsLength(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
    std::vector<size_t> row(b.size() + 1, 0), prev(b.size() + 1, 0);
    for (size_t i = 1; i <= a.size(); ++i) {
        std::swap(row, prev);
        for (size_t j = 1; j <= b.size(); ++j)
            row[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], row[j - 1]);
    }
    return row[b.size()];
}

void CheckScript(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
    fastfc::CIntArrayDiff diff(a, b);
    const fastfc::CEditScript& script = diff.GetEditScript();
    // Applying the script, deletions and insertions by their places in a,
    // must give b.
    std::vector<int32_t> result;
    size_t next = 0;  // elements of a taken so far
    for (const fastfc::TEdit& e : script) {
        if (e.kind == fastfc::ekDelete) {
            if (e.a < 1 || static_cast<size_t>(e.a) <= next || static_cast<size_t>(e.a) > a.size())
                std::abort();
            while (next + 1 < static_cast<size_t>(e.a)) result.push_back(a[next++]);
            next = static_cast<size_t>(e.a);
        } else {
            if (e.a < 0 || static_cast<size_t>(e.a) < next || static_cast<size_t>(e.a) > a.size() ||
                e.b < 1 || static_cast<size_t>(e.b) > b.size())
                std::abort();
            while (next < static_cast<size_t>(e.a)) result.push_back(a[next++]);
            result.push_back(b[static_cast<size_t>(e.b) - 1]);
        }
    }
    while (next < a.size()) result.push_back(a[next++]);
    if (result != b) std::abort();
    if (script.size() != a.size() + b.size() - 2 * LcsLength(a, b)) std::abort();
    size_t common = 0;
    for (const fastfc::TLcsRun& run : diff.GetLcs()) common += static_cast<size_t>(run.length);
    if (common != LcsLength(a, b)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        fuzzsupport::InstallQuietUi();
        return true;
    }();
    (void)once;
    fuzzsupport::TInput in(data, size);
    const uint8_t options = in.Byte();
    std::string text = in.RestText();
    size_t zero = text.find('\0');
    if (zero == std::string::npos) zero = text.size() / 2;
    auto first = fuzzsupport::WriteFile("one.lst", text.substr(0, zero));
    auto second = fuzzsupport::WriteFile("two.lst", text.substr(std::min(zero + 1, text.size())));
    fastfc::CompareFiles(first, second, fuzzsupport::Scratch() / "out.txt", options & 1,
                         options & 2, options & 4, options & 8, options & 16);

    // Small alphabets make long common runs; at most 200 elements a side.
    std::vector<int32_t> a, b;
    const int alphabet = 2 + (options >> 5);
    for (size_t i = 0; i < std::min<size_t>(zero, 200); ++i) a.push_back(text[i] % alphabet);
    for (size_t i = zero + 1; i < text.size() && b.size() < 200; ++i)
        b.push_back(text[i] % alphabet);
    CheckScript(a, b);
    return 0;
}
