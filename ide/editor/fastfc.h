// The line diff engine of the File Compare tool: two text files compared
// line by line (Myers' O(ND) difference in its linear-space form over arrays
// of line keys), written as one merged file in which every line is marked
// common ("  "), only in the first file ("D <! ") or only in the second
// ("I !> ").
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fastfc {

// A window onto a shared integer array; Item(1) is its first element.
class CSubArray {
 public:
    using TArray = std::shared_ptr<const std::vector<int32_t>>;
    // The whole array from 1-based `start`, `length` elements (negative: to the end).
    CSubArray(TArray array, int start = 1, int length = -1);
    // A window of `parent` from its 1-based `start`.
    CSubArray(const CSubArray& parent, int start, int length);

    int32_t Item(int i) const { return data_[offset_ + i - 1]; }
    // The window's first element, for 0-based access in tight loops.
    const int32_t* Data() const { return data_ + offset_; }
    int Length() const { return length_; }
    int Offset() const { return offset_; }

 private:
    TArray array_;
    const int32_t* data_;
    int offset_;
    int length_;
};

// The furthest x reached on each diagonal k = x - y, for k in -H..H.
class CDiagonalArray {
 public:
    CDiagonalArray(int n, int m);
    int& Item(int k) { return storage_[k + half_]; }
    // Diagonal 0, so that Center()[k] is Item(k).
    int* Center() { return storage_.get() + half_; }

 private:
    int half_;
    // Left unset: the search writes each diagonal before it reads it, and
    // only the few pages it reaches are ever touched.
    std::unique_ptr<int[]> storage_;
};

// One run of the longest common subsequence, 1-based indices into the whole arrays.
struct TLcsRun {
    int startA;
    int startB;
    int length;
};
using CLcs = std::vector<TLcsRun>;

enum TEditKind { ekInsert = 0, ekDelete = 1 };
// Delete: `a` is the index in A. Insert: `a` is the position in A after which
// B's element `b` goes.
struct TEdit {
    TEditKind kind;
    int a;
    int b;
};
using CEditScript = std::vector<TEdit>;

class CIntArrayDiff {
 public:
    CIntArrayDiff(std::vector<int32_t> a, std::vector<int32_t> b);
    const CLcs& GetLcs();
    const CEditScript& GetEditScript();

 private:
    struct TSnake {
        int length;  // -1 when none was found
        int k;
        int xStart;
        int xEnd;
    };
    TSnake MiddleSnake(const CSubArray& a, const CSubArray& b);
    void Lcs(const CSubArray& a, const CSubArray& b);

    CSubArray a_;
    CSubArray b_;
    std::unique_ptr<CDiagonalArray> forward_;
    std::unique_ptr<CDiagonalArray> reverse_;
    std::unique_ptr<CLcs> lcs_;
    std::unique_ptr<CEditScript> script_;
};

class CKeyTable;

// Listing kinds for masking: none, the system's own compiler, MPASM, other PIC.
enum TListingKind { lkNone = 0, lkZuv = 2, lkMpasm = 3, lkPic = 4 };

class CFileCompare {
 public:
    std::filesystem::path file1, file2, outFile;
    bool maskRam = false;
    bool maskRom = false;
    bool ignoreMOVLB = false;
    bool ignoreMOVLW = false;
    bool ignoreCase = false;

    // Reads, compares and writes the result; false after an error, which has
    // been shown in a message box.
    bool Compare();

    // The normalised copy of a line that takes part in the comparison.
    std::string LineKey(std::string_view line) const;
    TListingKind listingKind = lkNone;

 private:
    bool DetectListingKind(std::string& out);
    // Line keys become small integers, equal exactly when the keys are equal,
    // so lines are compared as integers and never confused by a weak hash.
    std::vector<int32_t> BuildKeys(std::vector<std::string_view>& lines, CKeyTable& ids) const;

    // The files' text; the lines are trimmed views into it.
    std::unique_ptr<char[]> text1_, text2_;
    std::vector<std::string_view> lines1_, lines2_;
};

// Whether the Listing type reads a file that begins with this line: one of
// our compiler's, an MPASM or a PIC listing, as its first line says.
bool IsComparableListingLine(std::string_view firstLine);

bool CompareFiles(const std::filesystem::path& file1, const std::filesystem::path& file2,
                  const std::filesystem::path& outFile, bool ignoreCase, bool ignoreMOVLW,
                  bool ignoreMOVLB, bool maskRam, bool maskRom);

}  // namespace fastfc
