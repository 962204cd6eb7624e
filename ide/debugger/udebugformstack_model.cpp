#include "ide/debugger/udebugformstack_model.h"

#include "common/icdtext.h"
#include "ide/debugger/udbgproxy.h"
#include "ide/debugger/udebugwindowlinks.h"
#include "ide/debugger/uwatchproxy.h"

namespace debugger {

namespace {

constexpr uint16_t kOutSize = 4097;
constexpr const char* kStackError = "Error getting the stack information";

// Without a RAM window nothing of the target's RAM can be read.
bool NoRamReader(void*, uint32_t, uint16_t, uint8_t**) { return false; }

}  // namespace

std::vector<std::string> TDebugFormStackModel::SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    char quote = 0;
    const auto finish = [&] {
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos) lines.push_back(line.substr(first));
        line.clear();
    };
    for (char c : text) {
        if (quote != 0) {
            if (c == quote) quote = 0;
            line += c;
        } else if (c == '\r' || c == '\n') {
            finish();
        } else {
            if (c == '\'' || c == '"') quote = c;
            line += c;
        }
    }
    finish();
    return lines;
}

std::string TDebugFormStackModel::FunctionName(const std::string& item) {
    size_t n = 0;
    while (n < item.size()) {
        const char c = item[n];
        if (!((c >= '0' && c <= '9') || (c >= '@' && c <= 'Z') || c == '_' ||
              (c >= 'a' && c <= 'z')))
            break;
        ++n;
    }
    return item.substr(0, n);
}

void TDebugFormStackModel::RefreshData(IRamWindow* ram) {
    Items.clear();
    TWatchProxy* watch = session_.WatchProxy();
    if (watch == nullptr) return;
    // The driver answers the byte stack's top entry: Count bytes, each one
    // return address, which the watch library takes as 32-bit entries.
    std::vector<uint8_t> bytes;
    try {
        TShortString err = {};
        bool ok = false;
        uint16_t count = 0;
        session_.WithDriver([&](TDbgProxy& p) { ok = p.ReadStack(count, nullptr, err, kMaxLen); });
        if (!ok) return session_.ReportError(icd::FromShortString(err));
        bytes.resize(count);
        err[0] = 0;
        session_.WithDriver(
            [&](TDbgProxy& p) { ok = p.ReadStack(count, bytes.data(), err, kMaxLen); });
        if (!ok) return session_.ReportError(icd::FromShortString(err));
        bytes.resize(std::min<size_t>(count, bytes.size()));
    } catch (const TRequestUnloadException&) {
        return;
    }
    const std::vector<uint32_t> entries(bytes.begin(), bytes.end());
    std::string out(kOutSize, '\0');
    const uint16_t result = watch->ZUVWATCH_INTERPRET_STACK2(
        static_cast<uint32_t>(session_.PC), static_cast<uint8_t>(entries.size()), entries.data(),
        out.data(), kOutSize, ram != nullptr ? ram->Reader() : &NoRamReader,
        ram != nullptr ? ram->ReaderContext() : nullptr);
    if (result != 1) {
        Items = {kStackError};
        return;
    }
    out.resize(out.find('\0'));
    Items = SplitLines(out);
}

void TDebugFormStackModel::GotoItemSource(int index) {
    TWatchProxy* watch = session_.WatchProxy();
    if (watch == nullptr || index < 0 || index >= static_cast<int>(Items.size())) return;
    const std::string name = FunctionName(Items[static_cast<size_t>(index)]);
    uint32_t address = UINT32_MAX;
    if (watch->ZUVWATCH_GET_FUNCTION_ADDR(name.c_str(), &address) != 1 || address == UINT32_MAX)
        return;
    uint16_t fileNo = 0, line = 0, listLine = 0;
    uint8_t exact = 0;
    if (watch->ZUVWATCH_FIND_LINE(3, &fileNo, &line, &listLine, &address, &exact) != 1) return;
    session_.GotoSourcePosition(fileNo, line, listLine);
}

}  // namespace debugger
