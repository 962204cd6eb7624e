#include "platform/inifile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>

#include "platform/atomicfile.h"
#include "platform/filelimit.h"

namespace platform {

namespace {

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// A name as SameText compares it, for the indexes of sections and keys.
std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

}  // namespace

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool ParseInteger(std::string_view text, long& value) {
    std::string t = Trim(text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    int base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size()) return false;
    unsigned long long v = 0;
    for (; i < t.size(); ++i) {
        int d;
        char c = t[i];
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
            d = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        else
            return false;
        v = v * base + d;
        if (v > 0xFFFFFFFFull) return false;
    }
    // Hexadecimal texts name a 32-bit pattern ("$FFFFFFFF" is -1).
    long r = base == 16 ? static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(v)))
                        : static_cast<long>(v);
    if (base == 10 && v > 0x7FFFFFFFull + (negative ? 1 : 0)) return false;
    value = negative ? -r : r;
    return true;
}

TIniFile::TIniFile(std::filesystem::path path) : path_(std::move(path)) {}

TIniFile::Line TIniFile::Parse(const std::string& text) {
    Line line;
    line.text = text;
    std::string t = Trim(text);
    if (t.empty() || t[0] == ';') return line;
    if (t[0] == '[') {
        size_t close = t.find(']');
        if (close != std::string::npos) {
            line.kind = Line::kSection;
            line.section = Trim(std::string_view(t).substr(1, close - 1));
        }
        return line;
    }
    size_t eq = t.find('=');
    if (eq == std::string::npos) return line;
    line.kind = Line::kKey;
    line.key = Trim(std::string_view(t).substr(0, eq));
    line.value = Trim(std::string_view(t).substr(eq + 1));
    // A value in matching quotes is read without them.
    if (line.value.size() >= 2 && (line.value.front() == '"' || line.value.front() == '\'') &&
        line.value.back() == line.value.front())
        line.value = line.value.substr(1, line.value.size() - 2);
    return line;
}

// ------------------------------------------------------------------ the file in memory

namespace {

int64_t Nanoseconds(const struct timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int64_t Now() {
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return Nanoseconds(t);
}

// How long after its last change a file's times may still hide a further
// change: file systems with whole-second times keep them two seconds apart
// at worst, the others advance them with the kernel's tick.
int64_t Grain(int64_t stamp) {
    return stamp % 1000000000 == 0 ? int64_t{2000000000} : int64_t{20000000};
}

// The whole file; false when it cannot be read.
bool ReadWhole(const std::filesystem::path& path, std::string& out) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    if (!ok) out.clear();
    return ok;
}

}  // namespace

TIniFile::Stamp TIniFile::StampOf(const std::filesystem::path& path) {
    struct stat st {};
    Stamp s;
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.mode = st.st_mode;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = Nanoseconds(st.st_mtim);
    s.changed = Nanoseconds(st.st_ctim);
    return s;
}

// True when the file on disk may differ from the memory; now gets its stamp.
bool TIniFile::DiskDiffers(Stamp& now) const {
    now = StampOf(path_);
    if (!loaded_ || now != stamp_) return true;
    if (!now.exists) return false;
    const int64_t last = std::max(now.modified, now.changed);
    if (verifiedAt_ - last > Grain(now.modified)) return false;
    // Changed too lately for its times to tell: the content does.
    const int64_t at = Now();
    std::string text;
    if (!ReadWhole(path_, text) || text != text_) return true;
    verifiedAt_ = at;
    return false;
}

void TIniFile::Fresh() const {
    // An open update owns the memory until it ends.
    if (updates_ > 0 && loaded_) return;
    Stamp now;
    if (!DiskDiffers(now)) return;
    // A named pipe would keep the read waiting for ever.
    if (now.exists && !S_ISREG(now.mode)) throw ENotAFile(NotAFileText(path_, now.mode));
    if (now.exists && static_cast<uint64_t>(now.size) > kMaxFileBytes)
        throw EFileTooLarge(
            FileTooLargeText(path_, static_cast<uint64_t>(now.size), kMaxFileBytes, kFileKind));
    const int64_t at = Now();
    std::string text;
    if (now.exists) ReadWhole(path_, text);
    Build(text);
    if (now.exists) ++reads_;
    text_ = std::move(text);
    stamp_ = now;
    verifiedAt_ = at;
    loaded_ = true;
}

void TIniFile::Build(std::string_view text) const {
    sections_.clear();
    sections_.emplace_back();
    // Lines end in LF or CR LF; a last line end opens no further line.
    for (size_t pos = 0; pos < text.size();) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view raw = text.substr(pos, nl - pos);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        // An editor's UTF-8 mark before the first line is read past and
        // kept in the file.
        constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
        Line line = Parse(std::string(
            pos == 0 && raw.starts_with(kUtf8Mark) ? raw.substr(kUtf8Mark.size()) : raw));
        line.text = std::string(raw);
        if (line.kind == Line::kSection) {
            sections_.emplace_back().header = std::move(line);
        } else {
            sections_.back().lines.push_back(std::move(line));
        }
        pos = nl + 1;
    }
    for (Section& s : sections_) IndexKeys(s);
    IndexSections();
}

void TIniFile::IndexSections() const {
    index_.clear();
    for (size_t i = 1; i < sections_.size(); ++i)
        index_.try_emplace(Folded(sections_[i].header.section), i);
}

void TIniFile::IndexKeys(Section& section) {
    section.keys.clear();
    section.end = 0;
    for (size_t i = 0; i < section.lines.size(); ++i) {
        if (section.lines[i].kind != Line::kKey) continue;
        section.keys.try_emplace(Folded(section.lines[i].key), i);
        section.end = i + 1;
    }
}

std::string TIniFile::Text() const {
    std::string out;
    for (size_t i = 0; i < sections_.size(); ++i) {
        if (i > 0) {
            out += sections_[i].header.text;
            out += "\r\n";
        }
        for (const Line& l : sections_[i].lines) {
            out += l.text;
            out += "\r\n";
        }
    }
    return out;
}

const TIniFile::Section* TIniFile::Find(std::string_view section) const {
    Fresh();
    const auto it = index_.find(Folded(section));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

// ------------------------------------------------------------------ changes

bool TIniFile::Apply(const Edit& e) {
    const auto found = index_.find(Folded(e.section));
    Section* s = found == index_.end() ? nullptr : &sections_[found->second];
    switch (e.kind) {
        case Edit::kWrite: {
            if (s != nullptr) {
                if (const auto k = s->keys.find(Folded(e.key)); k != s->keys.end()) {
                    Line& line = s->lines[k->second];
                    Line changed = Parse(line.key + "=" + e.value);
                    if (changed.kind != Line::kKey || !SameText(changed.key, line.key) ||
                        e.value.find('\n') != std::string::npos) {
                        ApplyToText(e);
                        return true;
                    }
                    line = std::move(changed);
                    return true;
                }
            }
            Line line = Parse(e.key + "=" + e.value);
            if (line.kind != Line::kKey || (e.key + e.value).find('\n') != std::string::npos) {
                ApplyToText(e);
                return true;
            }
            if (s == nullptr) {
                Line header = Parse("[" + e.section + "]");
                if (header.kind != Line::kSection || e.section.find('\n') != std::string::npos) {
                    ApplyToText(e);
                    return true;
                }
                Section& added = sections_.emplace_back();
                added.header = std::move(header);
                index_.try_emplace(Folded(added.header.section), sections_.size() - 1);
                s = &added;
            }
            s->keys.try_emplace(Folded(line.key), s->end);
            s->lines.insert(s->lines.begin() + static_cast<ptrdiff_t>(s->end), std::move(line));
            ++s->end;
            return true;
        }
        case Edit::kDeleteKey: {
            if (s == nullptr) return false;
            const auto k = s->keys.find(Folded(e.key));
            if (k == s->keys.end()) return false;
            s->lines.erase(s->lines.begin() + static_cast<ptrdiff_t>(k->second));
            IndexKeys(*s);
            return true;
        }
        case Edit::kEraseSection:
            if (s == nullptr) return false;
            sections_.erase(sections_.begin() + static_cast<ptrdiff_t>(found->second));
            IndexSections();
            return true;
    }
    return false;
}

// A write whose key, value or section would not read back as one line of
// its kind: made on the text as it will stand on disk, then read again.
void TIniFile::ApplyToText(const Edit& e) {
    std::vector<Line> lines;
    for (size_t i = 0; i < sections_.size(); ++i) {
        if (i > 0) lines.push_back(sections_[i].header);
        lines.insert(lines.end(), sections_[i].lines.begin(), sections_[i].lines.end());
    }
    const std::string text = e.key + "=" + e.value;
    auto it = lines.begin();
    while (it != lines.end() && !(it->kind == Line::kSection && SameText(it->section, e.section)))
        ++it;
    if (it == lines.end()) {
        lines.push_back(Parse("[" + e.section + "]"));
        lines.push_back(Parse(text));
    } else {
        auto last = it;  // the last key line of the section, or its header
        bool replaced = false;
        for (auto k = it + 1; k != lines.end() && k->kind != Line::kSection; ++k) {
            if (k->kind == Line::kKey && SameText(k->key, e.key)) {
                *k = Parse(k->key + "=" + e.value);
                replaced = true;
                break;
            }
            if (k->kind == Line::kKey) last = k;
        }
        if (!replaced) lines.insert(last + 1, Parse(text));
    }
    std::string out;
    for (const auto& l : lines) {
        out += l.text;
        out += "\r\n";
    }
    Build(out);
}

void TIniFile::Save() {
    std::string out = Text();
    try {
        // Never a file that this class would refuse to read again.
        WriteFileWithin(path_, out, kMaxFileBytes, kFileKind);
    } catch (const EFileWriteError& e) {
        // The memory holds what did not reach the disk: read the file again.
        loaded_ = false;
        throw EIniFileError(e);
    } catch (...) {
        loaded_ = false;
        throw;
    }
    text_ = std::move(out);
    stamp_ = StampOf(path_);
    verifiedAt_ = Now();
}

void TIniFile::Make(Edit edit) {
    Fresh();
    if (updates_ > 0) {
        dirty_ = Apply(edit) || dirty_;
        pending_.push_back(std::move(edit));
        return;
    }
    // A value written again as it stands leaves the file alone.
    if (Apply(edit) && Text() != text_) Save();
}

void TIniFile::BeginUpdate() {
    if (updates_ == 0) {
        Fresh();
        pending_.clear();
        dirty_ = false;
    }
    ++updates_;
}

void TIniFile::EndUpdate() {
    if (updates_ == 0 || --updates_ > 0) return;
    std::vector<Edit> edits = std::move(pending_);
    pending_.clear();
    if (!dirty_) return;
    dirty_ = false;
    Stamp now;
    if (DiskDiffers(now)) {
        // Another program wrote the file: its content, then these writes.
        loaded_ = false;
        Fresh();
        for (const Edit& e : edits) Apply(e);
    }
    // A burst that rewrites what stands (a list erased and written again
    // as it was) changes nothing: a file only read, even a read-only one,
    // is then left alone.
    if (Text() == text_) return;
    Save();
}

std::string TIniFile::PendingText() const {
    // Outside an update the memory is brought up to the disk first; inside
    // one it holds the update's writes, which a fresh read would drop.
    if (updates_ == 0) Fresh();
    return Text();
}

bool ParseFloat(std::string_view text, double& value) {
    const std::string t = Trim(text);
    const char* first = t.data();
    const char* last = t.data() + t.size();
    // from_chars takes a minus sign only, and "inf" and "nan"; it reads no
    // locale.
    const bool plus = first != last && *first == '+';
    if (plus) ++first;
    if (first == last || (*first == '-' && plus) ||
        (*first != '-' && *first != '.' && !std::isdigit(static_cast<unsigned char>(*first))))
        return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (ec != std::errc() || end != last || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// ------------------------------------------------------------------ reads and writes

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
    const Section* s = Find(section);
    if (s == nullptr) return std::string(def);
    const auto k = s->keys.find(Folded(key));
    return k == s->keys.end() ? std::string(def) : s->lines[k->second].value;
}

long TIniFile::ReadInteger(std::string_view section, std::string_view key, long def) const {
    long v;
    return ParseInteger(ReadString(section, key, ""), v) ? v : def;
}

long TIniFile::ReadInteger(std::string_view section, std::string_view key, long def, long min,
                           long max) const {
    const long v = ReadInteger(section, key, def);
    return v >= min && v <= max ? v : def;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def, double min,
                           double max) const {
    double v;
    return ParseFloat(ReadString(section, key, ""), v) && v >= min && v <= max ? v : def;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Make({Edit::kWrite, std::string(section), std::string(key), std::string(value)});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, long value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    WriteString(section, key, ec == std::errc() ? std::string_view(buf, end - buf) : "0");
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(std::string_view section) const { return Find(section) != nullptr; }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    const Section* s = Find(section);
    return s != nullptr && s->keys.count(Folded(key)) > 0;
}

std::vector<std::string> TIniFile::ReadSections() const {
    Fresh();
    std::vector<std::string> out;
    for (size_t i = 1; i < sections_.size(); ++i)
        if (index_.at(Folded(sections_[i].header.section)) == i)
            out.push_back(sections_[i].header.section);
    return out;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> out;
    for (auto& kv : ReadSectionValues(section)) out.push_back(kv.first);
    return out;
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(
    std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    const Section* s = Find(section);
    if (s == nullptr) return out;
    for (size_t i = 0; i < s->lines.size(); ++i) {
        const Line& l = s->lines[i];
        if (l.kind == Line::kKey && s->keys.at(Folded(l.key)) == i)
            out.emplace_back(l.key, l.value);
    }
    return out;
}

std::vector<long> TIniFile::ListNumbers(std::string_view section, long count,
                                        std::string_view prefix, long first) const {
    std::vector<long> out;
    const Section* s = Find(section);
    if (count <= 0 || s == nullptr) return out;
    if (static_cast<unsigned long>(count) <= s->keys.size()) {
        for (long n = 0; n < count; ++n) out.push_back(first + n);
        return out;
    }
    // More than the section can hold: the entries there are, by their keys.
    const std::string folded = Folded(prefix);
    for (const auto& entry : s->keys) {
        const std::string& key = entry.first;
        if (key.size() <= folded.size() || key.compare(0, folded.size(), folded) != 0) continue;
        const std::string digits = key.substr(folded.size());
        if (digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const long n = std::stol(digits);
        // Only the spelling the lists are written in: "7", never "07".
        if (std::to_string(n) == digits && n >= first && n - first < count) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    Make({Edit::kDeleteKey, std::string(section), std::string(key), {}});
}

void TIniFile::EraseSection(std::string_view section) {
    Make({Edit::kEraseSection, std::string(section), {}, {}});
}

}  // namespace platform
