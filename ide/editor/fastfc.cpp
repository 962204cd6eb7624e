#include "ide/editor/fastfc.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <utility>

#include "ide/editor/editorbase.h"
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
    : half_(n + m + std::abs(n - m)),
      storage_(std::make_unique_for_overwrite<int[]>(2 * static_cast<size_t>(half_) + 1)) {}

// ---- CIntArrayDiff ----

CIntArrayDiff::CIntArrayDiff(std::vector<int32_t> a, std::vector<int32_t> b)
    : a_(std::make_shared<const std::vector<int32_t>>(std::move(a))),
      b_(std::make_shared<const std::vector<int32_t>>(std::move(b))) {}

CIntArrayDiff::TSnake CIntArrayDiff::MiddleSnake(const CSubArray& A, const CSubArray& B) {
    const int n = A.Length();
    const int m = B.Length();
    // Plain pointers, 0-based (a[x] is A.Item(x + 1)): the diagonals are ints
    // like the elements, so through the objects every store to a diagonal
    // would make the compiler fetch the windows' fields again.
    const int32_t* const a = A.Data();
    const int32_t* const b = B.Data();
    int* const fwd = forward_->Center();
    int* const rev = reverse_->Center();
    const int delta = n - m;
    const bool odd = (delta & 1) != 0;
    const int dMax = (n + m + 1) / 2;
    // The furthest x on diagonal k (forward) or kr (reverse) one difference
    // further, following the snake that starts there.
    const auto forward = [=](int k) {
        int x = fwd[k - 1] < fwd[k + 1] ? fwd[k + 1] : fwd[k - 1] + 1;
        const int end = std::min(n, m + k);  // y < m
        while (x < end && a[x] == b[x - k]) ++x;
        return fwd[k] = x;
    };
    const auto reverse = [=](int kr) {
        int x = rev[kr - 1] >= rev[kr + 1] ? rev[kr + 1] - 1 : rev[kr - 1];
        const int start = std::max(0, kr);  // y > 0
        while (x > start && a[x - 1] == b[x - kr - 1]) --x;
        return rev[kr] = x;
    };
    fwd[1] = 0;
    rev[delta + 1] = n + 1;
    // Each round first puts a bound just outside its diagonals, so that the
    // outermost diagonals follow their only neighbour without a test of
    // their own: x on diagonal -d comes from diagonal -d + 1, on diagonal d
    // from d - 1 (forward; the mirror image in reverse). Those places are
    // written over in the next round before anything reads them.
    constexpr int kLow = std::numeric_limits<int>::min();
    constexpr int kHigh = std::numeric_limits<int>::max();
    for (int d = 0; d <= dMax; ++d) {
        fwd[-d - 1] = kLow;
        if (d > 0) fwd[d + 1] = kLow;
        // The paths can meet only on the diagonals both have reached: in odd
        // rounds after a forward step, in even ones after a reverse step.
        // Only those diagonals pay for the test.
        int k = -d;
        if (odd) {
            // Clamped to this round's diagonals (meetLow at most d + 2, so
            // the first loop stops after diagonal d).
            const int meetLow = std::min(std::max(-d, delta - (d - 1)), d + 2);
            const int meetHigh = std::min(d, delta + (d - 1));
            for (; k < meetLow; k += 2) forward(k);
            for (; k <= meetHigh; k += 2) {
                int x = forward(k);
                if (x >= rev[k]) {
                    const int xEnd = x;
                    int y = x - k;
                    while (x > 0 && y > 0 && a[x - 1] == b[y - 1]) --x, --y;
                    return {2 * d - 1, k, x, xEnd};
                }
            }
        }
        for (; k <= d; k += 2) forward(k);

        rev[delta - d - 1] = kHigh;
        if (d > 0) rev[delta + d + 1] = kHigh;
        int kr = delta - d;
        if (!odd) {
            const int meetLow = std::min(std::max(delta - d, -d), delta + d + 2);
            const int meetHigh = std::min(delta + d, d);
            for (; kr < meetLow; kr += 2) reverse(kr);
            for (; kr <= meetHigh; kr += 2) {
                int x = reverse(kr);
                if (fwd[kr] >= x) {
                    const int xStart = x;
                    int y = x - kr;
                    while (x < n && y < m && a[x] == b[y]) ++x, ++y;
                    return {2 * d, kr, xStart, x};
                }
            }
        }
        for (; kr <= delta + d; kr += 2) reverse(kr);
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
        // At most one run per common element: reserved once, so a long
        // result is never copied while it grows.
        lcs_->reserve(std::min(a_.Length(), b_.Length()));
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

// Gives each distinct line key the next id. Open addressing over a
// power-of-two table; each slot keeps the upper half of its key's hash, so a
// probe touches the key's text only when the hashes agree.
class CKeyTable {
 public:
    explicit CKeyTable(size_t expected) {
        size_t capacity = 16;
        while (capacity < expected + expected / 2) capacity *= 2;
        slots_.assign(capacity, TSlot{});
        keys_.reserve(expected);
    }

    // For a key that lives as long as the table (a line of the files).
    int32_t Id(std::string_view key) { return Find(key, Hash(key), nullptr); }
    // For a key made for the comparison: kept here when it is new.
    int32_t Id(std::string&& key) {
        const std::string_view view = key;
        return Find(view, Hash(view), &key);
    }

 private:
    struct TSlot {
        uint32_t tag = 0;
        uint32_t idPlus1 = 0;  // 0: empty
    };

    static uint64_t Hash(std::string_view s) {
        uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
        size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 29;
        }
        // The last 1 to 7 bytes, read as two pieces that may overlap.
        const char* const p = s.data() + i;
        const size_t rest = s.size() - i;
        uint64_t w = 0;
        if (rest >= 4) {
            uint32_t lo, hi;
            std::memcpy(&lo, p, 4);
            std::memcpy(&hi, p + rest - 4, 4);
            w = lo | uint64_t(hi) << 32;
        } else if (rest > 0) {
            const auto byte = [p](size_t j) { return uint64_t(static_cast<unsigned char>(p[j])); };
            w = byte(0) | byte(rest / 2) << 8 | byte(rest - 1) << 16;
        }
        h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        return h ^ (h >> 33);
    }

    static bool Equal(std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
    }

    int32_t Find(std::string_view key, uint64_t hash, std::string* owned) {
        const size_t mask = slots_.size() - 1;
        const auto tag = static_cast<uint32_t>(hash >> 32);
        size_t i = hash & mask;
        for (; slots_[i].idPlus1 != 0; i = (i + 1) & mask) {
            const TSlot slot = slots_[i];
            if (slot.tag == tag && Equal(keys_[slot.idPlus1 - 1], key))
                return static_cast<int32_t>(slot.idPlus1 - 1);
        }
        return Add(i, tag, key, owned);
    }

    // Kept out of line so that the lookup stays small enough to inline.
    [[gnu::noinline]] int32_t Add(size_t slot, uint32_t tag, std::string_view key,
                                  std::string* owned) {
        const auto id = static_cast<int32_t>(keys_.size());
        if (owned) {
            owned_.push_back(std::move(*owned));
            key = owned_.back();
        }
        keys_.push_back(key);
        slots_[slot] = {tag, static_cast<uint32_t>(id) + 1};
        if (4 * keys_.size() > 3 * slots_.size()) Grow();
        return id;
    }

    void Grow() {
        std::vector<TSlot> slots(2 * slots_.size());
        const size_t mask = slots.size() - 1;
        for (size_t id = 0; id < keys_.size(); ++id) {
            const uint64_t hash = Hash(keys_[id]);
            size_t i = hash & mask;
            while (slots[i].idPlus1 != 0) i = (i + 1) & mask;
            slots[i] = {static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(id) + 1};
        }
        slots_ = std::move(slots);
    }

    std::vector<TSlot> slots_;
    std::vector<std::string_view> keys_;  // by id
    std::deque<std::string> owned_;       // keys that are no line (never move)
};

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

std::string_view Trimmed(std::string_view line) {
    const auto isTrim = [](unsigned char c) { return c <= ' '; };
    size_t b = 0;
    size_t e = line.size();
    while (b < e && isTrim(line[b])) ++b;
    while (e > b && isTrim(line[e - 1])) --e;
    return line.substr(b, e - b);
}

// A line as the result shows it: the trimmed text with the blanks and Tabs
// that indent it in the file (text: the start of the file's text). Lines are
// compared trimmed; a line of blanks shows empty.
std::string_view Indented(std::string_view line, const char* text) {
    if (line.empty()) return line;
    const char* from = line.data();
    while (from > text && (from[-1] == ' ' || from[-1] == '\t')) --from;
    return {from, static_cast<size_t>(line.data() + line.size() - from)};
}

// Reads the whole file into `text` and splits it at LF; the lines are
// trimmed views into `text`.
bool ReadLines(const std::filesystem::path& file, std::unique_ptr<char[]>& text,
               std::vector<std::string_view>& lines) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // One byte more than the file holds, so that the first read meets its end.
    size_t capacity = ec ? 4096 : size + 1;
    text = std::make_unique_for_overwrite<char[]>(capacity);
    size_t used = 0;
    for (;;) {
        if (used == capacity) {
            auto larger = std::make_unique_for_overwrite<char[]>(2 * capacity);
            std::memcpy(larger.get(), text.get(), used);
            text = std::move(larger);
            capacity *= 2;
        }
        in.read(text.get() + used, static_cast<std::streamsize>(capacity - used));
        used += static_cast<size_t>(in.gcount());
        if (!in) break;
    }
    if (in.bad()) return false;
    const char* p = text.get();
    const char* const end = p + used;
    lines.clear();
    // Room for lines of 8 bytes on average (pages never used are never
    // touched); files of shorter lines grow the list as usual.
    lines.reserve(used / 8 + 16);
    while (p < end) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
        const char* lineEnd = lf ? lf : end;
        lines.push_back(Trimmed(std::string_view(p, lineEnd - p)));
        p = lf ? lf + 1 : end;
    }
    return true;
}

void ErrorBox(const std::string& text) {
    platform::ui::Ui().MessageBox(text, "Error", platform::ui::TBoxKind::Error);
}

}  // namespace

std::string CFileCompare::LineKey(std::string_view line) const {
    std::string key(line);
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

namespace {

// What a listing's first line holds, by kind, in the order they are tried.
constexpr std::pair<const char*, TListingKind> kListingMarkers[] = {
    {"ZUV", lkZuv}, {"MPASM", lkMpasm}, {"PIC", lkPic}};
constexpr size_t kShortestListingLine = 5;

}  // namespace

bool IsComparableListingLine(std::string_view firstLine) {
    const std::string_view line = Trimmed(firstLine);
    return line.size() >= kShortestListingLine &&
           std::any_of(std::begin(kListingMarkers), std::end(kListingMarkers),
                       [line](const auto& m) { return line.find(m.first) != line.npos; });
}

bool CFileCompare::DetectListingKind(std::string& out) {
    listingKind = lkNone;
    if (!lines1_.empty() && !lines2_.empty() && lines1_[0].size() >= kShortestListingLine &&
        lines2_[0].size() >= kShortestListingLine) {
        for (const auto& [marker, kind] : kListingMarkers) {
            if (lines1_[0].find(marker) != std::string::npos &&
                lines2_[0].find(marker) != std::string::npos) {
                listingKind = kind;
                break;
            }
        }
    }
    if (listingKind == lkNone) out += std::string("Files are not list file") + kEol;
    return listingKind != lkNone;
}

std::vector<int32_t> CFileCompare::BuildKeys(std::vector<std::string_view>& lines,
                                             CKeyTable& ids) const {
    const auto ignored = [this](std::string_view key) {
        return (ignoreMOVLB && key.find("MOVLB") != std::string_view::npos) ||
               (ignoreMOVLW && key.find("MOVLW") != std::string_view::npos);
    };
    // Without case folding or masking a line is its own key: no copy.
    const bool ownKeys = !ignoreCase && !maskRam && !maskRom;
    const size_t count = lines.size();
    std::vector<int32_t> keys;
    keys.reserve(count);
    if (ownKeys && !ignoreMOVLB && !ignoreMOVLW) {
        for (std::string_view line : lines) keys.push_back(ids.Id(line));
        return keys;
    }
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        const std::string_view line = lines[i];
        int32_t id;
        if (ownKeys) {
            if (ignored(line)) continue;
            id = ids.Id(line);
        } else {
            std::string key = LineKey(line);
            if (ignored(key)) continue;
            id = ids.Id(std::move(key));
        }
        keys.push_back(id);
        lines[kept++] = line;
    }
    lines.resize(kept);
    return keys;
}

bool CFileCompare::Compare() {
    if (!ReadLines(file1, text1_, lines1_)) {
        ErrorBox(file1.string() + ": Error reading the file");
        return false;
    }
    if (!ReadLines(file2, text2_, lines2_)) {
        ErrorBox(file2.string() + ": Error reading the file");
        return false;
    }
    // The result is put together in memory and replaces the output file in
    // one step, so a failed write never leaves half a result.
    const auto write = [this](std::string_view out) {
        try {
            // The result opens in the editor: never one it would refuse.
            // Another member's old result is no reason to fail: a new one
            // takes its place, or one goes to the user's own folder.
            outFile = editor::WriteEditorByProduct(outFile, out);
            return true;
        } catch (const platform::EFileWriteError& e) {
            ErrorBox(outFile.string() + ": Error creating the file: " + e.Reason());
            return false;
        } catch (const std::exception& e) {
            ErrorBox(e.what());
            return false;
        }
    };
    if (maskRam || maskRom) {
        std::string out;
        if (!DetectListingKind(out)) {
            // Either may be the other kind: both are named.
            if (write(out))
                ErrorBox("Error! One of the file is not a compatible list file.\n" +
                         file1.string() + "\n" + file2.string());
            return false;
        }
    }
    std::vector<int32_t> keys1, keys2;
    {
        // Sized for the first file's lines: the second mostly repeats them.
        CKeyTable ids(lines1_.size());
        keys1 = BuildKeys(lines1_, ids);
        keys2 = BuildKeys(lines2_, ids);
    }
    const std::string header = "Comparing " + file1.string() + " and " + file2.string() + kEol;
    // Every line is written at most once, with at most 7 characters added,
    // so the result fits in this much room and is put in place directly.
    size_t room = header.size();
    for (const auto& [lines, text] :
         {std::pair(&lines1_, text1_.get()), std::pair(&lines2_, text2_.get())})
        for (std::string_view line : *lines) room += Indented(line, text).size() + 7;
    const auto out = std::make_unique_for_overwrite<char[]>(room);
    char* p = std::copy(header.begin(), header.end(), out.get());
    const auto put = [&p](std::string_view mark, std::string_view line) {
        p = std::copy(mark.begin(), mark.end(), p);
        p = std::copy(line.begin(), line.end(), p);
        *p++ = '\r';
        *p++ = '\n';
    };

    CIntArrayDiff diff(std::move(keys1), std::move(keys2));
    size_t written = 0;  // lines of file 1 already written
    const auto writeCommonUpTo = [&](size_t last) {
        for (; written < last; ++written) put("  ", Indented(lines1_[written], text1_.get()));
    };
    for (const TEdit& e : diff.GetEditScript()) {
        if (e.kind == ekDelete) {
            writeCommonUpTo(e.a - 1);
            written = e.a;
            put("D <! ", Indented(lines1_[e.a - 1], text1_.get()));
        } else {
            writeCommonUpTo(e.a);
            put("I !> ", Indented(lines2_[e.b - 1], text2_.get()));
        }
    }
    writeCommonUpTo(lines1_.size());
    return write(std::string_view(out.get(), p - out.get()));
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
