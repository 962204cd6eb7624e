#include "ide/editor/fastfc.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/atomicfile.h"
#include "platform/ui.h"

namespace fastfc {

// ---- CSubArray, CDiagonalArray ----

CSubArray::CSubArray(TArray array, int start, int length)
    : array_(std::move(array)), data_(array_->data()), offset_(start - 1) {
    const int size = static_cast<int>(array_->size());
    if (offset_ < 0 || offset_ > size) throw std::out_of_range("CSubArray: start out of range");
    length_ = length < 0 ? size - offset_ : std::min(length, size - offset_);
}

CSubArray::CSubArray(const CSubArray& parent, int start, int length)
    : array_(parent.array_), data_(parent.data_), offset_(parent.offset_ + start - 1) {
    if (start < 1 || length < 0 || start - 1 + length > parent.length_)
        throw std::out_of_range("CSubArray: window out of range");
    length_ = length;
}

CDiagonalArray::CDiagonalArray(int n, int m)
    : half_(n + m + std::abs(n - m)), storage_(2 * static_cast<size_t>(half_) + 1, 0) {}

// ---- CIntArrayDiff ----

CIntArrayDiff::CIntArrayDiff(std::vector<int32_t> a, std::vector<int32_t> b)
    : a_(std::make_shared<const std::vector<int32_t>>(std::move(a))),
      b_(std::make_shared<const std::vector<int32_t>>(std::move(b))) {}

CIntArrayDiff::TSnake CIntArrayDiff::MiddleSnake(const CSubArray& A, const CSubArray& B) {
    const int n = A.Length();
    const int m = B.Length();
    CDiagonalArray& fwd = *forward_;
    CDiagonalArray& rev = *reverse_;
    const int delta = n - m;
    const bool odd = (delta & 1) != 0;
    const int dMax = (n + m + 1) / 2;
    fwd.Item(1) = 0;
    rev.Item(delta + 1) = n + 1;
    for (int d = 0; d <= dMax; ++d) {
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && fwd.Item(k - 1) < fwd.Item(k + 1)))
                        ? fwd.Item(k + 1)
                        : fwd.Item(k - 1) + 1;
            int y = x - k;
            while (x < n && y < m && A.Item(x + 1) == B.Item(y + 1)) ++x, ++y;
            fwd.Item(k) = x;
            if (odd && k >= delta - (d - 1) && k <= delta + (d - 1) && fwd.Item(k) >= rev.Item(k)) {
                const int xEnd = x;
                while (x > 0 && y > 0 && A.Item(x) == B.Item(y)) --x, --y;
                return {2 * d - 1, k, x, xEnd};
            }
        }
        for (int k = -d; k <= d; k += 2) {
            const int kr = delta + k;
            int x = (k == -d || (k != d && rev.Item(kr - 1) >= rev.Item(kr + 1)))
                        ? rev.Item(kr + 1) - 1
                        : rev.Item(kr - 1);
            int y = x - kr;
            while (x > 0 && y > 0 && A.Item(x) == B.Item(y)) --x, --y;
            rev.Item(kr) = x;
            if (!odd && kr >= -d && kr <= d && fwd.Item(kr) >= rev.Item(kr)) {
                const int xStart = x;
                while (x < n && y < m && A.Item(x + 1) == B.Item(y + 1)) ++x, ++y;
                return {2 * d, kr, xStart, x};
            }
        }
    }
    return {-1, 0, 0, 0};
}

void CIntArrayDiff::Lcs(const CSubArray& A, const CSubArray& B) {
    const int n = A.Length();
    const int m = B.Length();
    if (n == 0 || m == 0) return;
    const TSnake snake = MiddleSnake(A, B);
    const int aOff = A.Offset();
    const int bOff = B.Offset();
    if (snake.length < 2) {
        // The windows differ by at most one element: walk the longer one.
        int d = 1;
        if (n < m) {
            for (int i = 1; i <= n; ++i) {
                if (A.Item(i) == B.Item(d)) {
                    lcs_->push_back({aOff + i, bOff + d, 1});
                    d += 1;
                } else {
                    lcs_->push_back({aOff + i, bOff + d + 1, 1});
                    d += 2;
                }
            }
        } else {
            for (int i = 1; i <= m; ++i) {
                if (A.Item(d) == B.Item(i)) {
                    lcs_->push_back({aOff + d, bOff + i, 1});
                    d += 1;
                } else {
                    lcs_->push_back({aOff + d + 1, bOff + i, 1});
                    d += 2;
                }
            }
        }
        return;
    }
    const int xs = snake.xStart;
    const int xe = snake.xEnd;
    const int k = snake.k;
    Lcs(CSubArray(A, 1, xs), CSubArray(B, 1, xs - k));
    if (xe > xs) lcs_->push_back({aOff + xs + 1, bOff + xs - k + 1, xe - xs});
    Lcs(CSubArray(A, xe + 1, n - xe), CSubArray(B, xe - k + 1, m - (xe - k)));
}

const CLcs& CIntArrayDiff::GetLcs() {
    if (!lcs_) {
        lcs_ = std::make_unique<CLcs>();
        forward_ = std::make_unique<CDiagonalArray>(a_.Length(), b_.Length());
        reverse_ = std::make_unique<CDiagonalArray>(a_.Length(), b_.Length());
        Lcs(a_, b_);
        forward_.reset();
        reverse_.reset();
    }
    return *lcs_;
}

const CEditScript& CIntArrayDiff::GetEditScript() {
    if (!script_) {
        const CLcs& lcs = GetLcs();
        script_ = std::make_unique<CEditScript>();
        int a = 0;
        int b = 0;
        const auto gap = [this, &a, &b](int untilA, int untilB, int after) {
            for (int i = a + 1; i < untilA; ++i) script_->push_back({ekDelete, i, 0});
            for (int j = b + 1; j < untilB; ++j) script_->push_back({ekInsert, after, j});
        };
        for (const TLcsRun& run : lcs) {
            gap(run.startA, run.startB, run.startA - 1);
            a = run.startA + run.length - 1;
            b = run.startB + run.length - 1;
        }
        gap(a_.Length() + 1, b_.Length() + 1, a_.Length());
    }
    return *script_;
}

// ---- line keys ----

namespace {

constexpr const char* kEol = "\r\n";

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// 1-based character access; 0 outside the string.
char At(const std::string& s, int pos) {
    return pos >= 1 && pos <= static_cast<int>(s.size()) ? s[pos - 1] : '\0';
}

bool StartsWithHexToken(const std::string& key) {
    if (key.empty()) return true;
    if (key[0] == ' ') return false;
    for (char c : key) {
        if (c == ' ') break;
        if (!IsHexDigit(c)) return false;
    }
    return true;
}

int CharsBeforeFirstBlank(const std::string& key) {
    const size_t blank = key.find(' ');
    return static_cast<int>(blank == std::string::npos ? key.size() : blank);
}

void BlankRange(std::string& key, int from, int to) {
    for (int i = from; i <= to && i <= static_cast<int>(key.size()); ++i) key[i - 1] = ' ';
}

void DeleteRun(std::string& key, int pos) {
    int end = pos;
    while (end <= static_cast<int>(key.size()) &&
           (IsHexDigit(At(key, end)) || At(key, end) == ',' || At(key, end) == '.'))
        ++end;
    if (end > pos) key.erase(pos - 1, end - pos);
}

// Removes the file-register operand of the instruction whose mnemonic's
// third character is at `p`.
void RemoveFileOperand(std::string& key, int p) {
    if (key.find("RETFIE") != std::string::npos) return;
    if (static_cast<int>(key.size()) <= p + 2) return;
    if (At(key, p) != 'F' && At(key, p + 1) != 'F' && At(key, p + 2) != 'F') return;
    const int at = p + 5;
    if (At(key, at) == 'x' || At(key, at) == 'X') key.erase(at - 1, 1);
    DeleteRun(key, at);
    if (At(key, p + 1) == 'F' && At(key, p + 2) == 'F') {
        // MOVFF: its second operand goes as well.
        if (at <= static_cast<int>(key.size())) key.erase(at - 1, 1);
        DeleteRun(key, at);
    }
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string Trimmed(const std::string& line) {
    const auto isTrim = [](unsigned char c) { return c <= ' '; };
    size_t b = 0;
    size_t e = line.size();
    while (b < e && isTrim(line[b])) ++b;
    while (e > b && isTrim(line[e - 1])) --e;
    return line.substr(b, e - b);
}

bool ReadLines(const std::filesystem::path& file, std::vector<std::string>& lines) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string line;
    lines.clear();
    while (std::getline(in, line)) lines.push_back(Trimmed(line));
    return !in.bad();
}

void ErrorBox(const std::string& text) {
    platform::ui::Ui().MessageBox(text, "Error", platform::ui::TBoxKind::Error);
}

}  // namespace

std::string CFileCompare::LineKey(const std::string& line) const {
    std::string key = line;
    if (ignoreCase)
        for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (maskRom && key.size() >= 5) {
        int p = 0;
        switch (listingKind) {
            case lkZuv:
                if (At(key, 5) == ':' || At(key, 6) == ':') p = CharsBeforeFirstBlank(key) + 3;
                break;
            case lkMpasm:
                if (StartsWithHexToken(key)) p = CharsBeforeFirstBlank(key) + 23;
                break;
            case lkPic:
                if (StartsWithHexToken(key)) p = 21;
                break;
            default:
                break;
        }
        if (p > 0) {
            key.erase(0, std::min<size_t>(key.size(), p - 1));
            static const char* const kBranches[] = {"GOTO", "CALL", "BC ",   "BZ",
                                                    "BN",   "BOV",  "RCALL", "BRA"};
            const bool branch = std::any_of(std::begin(kBranches), std::end(kBranches),
                                            [&key](const char* b) { return StartsWith(key, b); });
            if (branch)
                key.resize(std::min<size_t>(key.size(), 4));
            else if (maskRam)
                RemoveFileOperand(key, 3);
        }
    } else if (maskRam && key.size() > 16) {
        switch (listingKind) {
            case lkZuv:
                RemoveFileOperand(key, 10);
                break;
            case lkMpasm:
                if (StartsWithHexToken(key)) {
                    BlankRange(key, 6, 9);
                    BlankRange(key, 21, 25);
                    RemoveFileOperand(key, 29);
                }
                break;
            case lkPic:
                if (StartsWithHexToken(key)) {
                    BlankRange(key, 1, 4);
                    BlankRange(key, 15, 18);
                    RemoveFileOperand(key, 23);
                }
                break;
            default:
                break;
        }
    }
    return key;
}

bool CFileCompare::DetectListingKind(std::string& out) {
    listingKind = lkNone;
    if (!lines1_.empty() && !lines2_.empty() && lines1_[0].size() >= 5 && lines2_[0].size() >= 5) {
        const auto both = [this](const char* marker) {
            return lines1_[0].find(marker) != std::string::npos &&
                   lines2_[0].find(marker) != std::string::npos;
        };
        if (both("ZUV"))
            listingKind = lkZuv;
        else if (both("MPASM"))
            listingKind = lkMpasm;
        else if (both("PIC"))
            listingKind = lkPic;
    }
    if (listingKind == lkNone) out += std::string("Files are not list file") + kEol;
    return listingKind != lkNone;
}

std::vector<int32_t> CFileCompare::BuildKeys(std::vector<std::string>& lines,
                                             std::unordered_map<std::string, int32_t>& ids) const {
    std::vector<int32_t> keys;
    std::vector<std::string> kept;
    keys.reserve(lines.size());
    kept.reserve(lines.size());
    for (std::string& line : lines) {
        std::string key = LineKey(line);
        if (ignoreMOVLB && key.find("MOVLB") != std::string::npos) continue;
        if (ignoreMOVLW && key.find("MOVLW") != std::string::npos) continue;
        const auto [it, added] = ids.try_emplace(std::move(key), static_cast<int32_t>(ids.size()));
        keys.push_back(it->second);
        kept.push_back(std::move(line));
    }
    lines = std::move(kept);
    return keys;
}

bool CFileCompare::Compare() {
    if (!ReadLines(file1, lines1_)) {
        ErrorBox(file1.string() + ": Error reading the file");
        return false;
    }
    if (!ReadLines(file2, lines2_)) {
        ErrorBox(file2.string() + ": Error reading the file");
        return false;
    }
    // The result is put together in memory and replaces the output file in
    // one step, so a failed write never leaves half a result.
    std::string out;
    const auto write = [this, &out]() {
        try {
            platform::WriteFileAtomically(outFile, out);
            return true;
        } catch (const std::exception&) {
            ErrorBox(outFile.string() + ": Error creating the file");
            return false;
        }
    };
    if (maskRam || maskRom) {
        if (!DetectListingKind(out)) {
            if (write()) ErrorBox("Error! One of the file is not a compatible list file.");
            return false;
        }
    }
    std::unordered_map<std::string, int32_t> ids;
    std::vector<int32_t> keys1 = BuildKeys(lines1_, ids);
    std::vector<int32_t> keys2 = BuildKeys(lines2_, ids);
    out += "Comparing " + file1.string() + " and " + file2.string() + kEol;

    CIntArrayDiff diff(std::move(keys1), std::move(keys2));
    size_t written = 0;  // lines of file 1 already written
    const auto writeCommonUpTo = [&](size_t last) {
        for (; written < last; ++written) out += "  " + lines1_[written] + kEol;
    };
    for (const TEdit& e : diff.GetEditScript()) {
        if (e.kind == ekDelete) {
            writeCommonUpTo(e.a - 1);
            written = e.a;
            out += "D <! " + lines1_[e.a - 1] + kEol;
        } else {
            writeCommonUpTo(e.a);
            out += "I !> " + lines2_[e.b - 1] + kEol;
        }
    }
    writeCommonUpTo(lines1_.size());
    return write();
}

bool CompareFiles(const std::filesystem::path& file1, const std::filesystem::path& file2,
                  const std::filesystem::path& outFile, bool ignoreCase, bool ignoreMOVLW,
                  bool ignoreMOVLB, bool maskRam, bool maskRom) {
    CFileCompare compare;
    compare.file1 = file1;
    compare.file2 = file2;
    compare.outFile = outFile;
    compare.ignoreCase = ignoreCase;
    compare.ignoreMOVLW = ignoreMOVLW;
    compare.ignoreMOVLB = ignoreMOVLB;
    compare.maskRam = maskRam;
    compare.maskRom = maskRom;
    return compare.Compare();
}

}  // namespace fastfc
