/*
 * Runs the searches for the find dialog. Find and a single-page Find All go to the host. A
 * find-in-files Find All turns the scope into files: the symbol file's list, one folder, or each
 * include folder. SearchFile reads each file whole and adds a row for every matching line to the
 * host's find list. SearchScope sets wanted_ and clears visited_ before any file is read.
 * firstHit_ holds the first row that is a real hit, so rows naming files that were skipped do not
 * count as finds.
 */
#include "ide/editor/qelfif_model.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "common/qelutils.h"
#include "ide/editor/editorbase.h"
#include "platform/inifile.h"
#include "platform/ui.h"

namespace editor {

namespace fs = std::filesystem;

namespace {

// The unsigned char cast keeps std::toupper defined for bytes above 127; the text is changed byte
// by byte, so lengths and columns stay the same.
void ToUpper(std::string& s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The row of a file too large to search; it is no source position.
const std::string kNotSearched = "Not searched: ";

void NotFound() {
    platform::ui::Ui().MessageBox("String not found.", "Find", platform::ui::TBoxKind::Warning);
}

// With HOME unset, the folder search starts at the root.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "/";
}

}  // namespace

std::string FindRowText(const std::string& name, int64_t line, int column, int length,
                        const std::string& text) {
    return "... \"" + name + "\" Line " + std::to_string(line) + "(" + std::to_string(column) +
           "," + std::to_string(column + length) + "): " + text;
}

TFindModel::TFindModel(TFindHost& host) : folder(HomeFolder()), host_(host) {}

// Keys run from "0" to "9", and their order is kept; an empty key leaves no gap in the list.
void TFindModel::LoadHistory(const platform::TIniFile& ini) {
    history_.clear();
    for (size_t i = 0; i < kHistoryMax; ++i) {
        std::string value = ini.ReadString("findhistory", std::to_string(i), "");
        if (!value.empty()) history_.push_back(std::move(value));
    }
}

// A text already in the list keeps its place and is not moved to the top. With ten entries, a new
// one pushes out the oldest.
void TFindModel::AddHistory(const std::string& value) {
    if (std::find(history_.begin(), history_.end(), value) != history_.end()) return;
    history_.insert(history_.begin(), value);
    if (history_.size() > kHistoryMax) history_.resize(kHistoryMax);
}

// direction - 1 maps the choices 0, 1 and 2 to the host's modes -1, 0 and 1.
bool TFindModel::Find() {
    AddHistory(text);
    if (host_.FindInCurrentPage(text, !ignoreCase, direction - 1)) return true;
    NotFound();
    return false;
}

// With no Output window, it returns false with no message shown. Otherwise the list is cleared and
// firstHit_ reset, so nothing from an earlier run counts. In single-page mode every row the host
// adds is a hit.
bool TFindModel::FindAll() {
    AddHistory(text);
    results_ = host_.FindResults();
    if (results_ == nullptr) return false;
    results_->ClearResults();
    firstHit_ = -1;
    if (findInFiles) {
        if (!SearchScope()) return false;
    } else {
        host_.FindAllLines(text, !ignoreCase, direction - 1);
        if (results_->Count() > 0) firstHit_ = 0;
    }
    if (firstHit_ < 0) {
        // The files that were too large to search are listed all the same.
        if (results_->Count() > 0) host_.ShowFindResults();
        NotFound();
        return false;
    }
    // The first hit is selected and opened, not a "Not searched" row listed before it.
    results_->SetSelected(firstHit_);
    host_.ShowFindResults();
    results_->JumpToResult();
    return true;
}

bool TFindModel::FindAllInProject(const std::string& word) {
    text = word;
    ignoreCase = true;
    searchIn = kSearchProject;
    // The project is searched whatever mode the dialog was last shown in.
    const bool mode = findInFiles;
    // Only the mode is put back; the text, case and scope stay as set here.
    findInFiles = true;
    const bool found = FindAll();
    findInFiles = mode;
    return found;
}

bool TFindModel::SearchScope() {
    wanted_ = text;
    if (ignoreCase) ToUpper(wanted_);
    visited_.clear();
    try {
        switch (searchIn) {
            case kSearchFolder:
                return SearchFolderChecked(folder, subfolders);
            case kSearchIncludes: {
                const std::string dirs = host_.IncludeDirs();
                size_t start = 0;
                // "<=" lets the part after the last ';' be read. For "a;;b" the parts are "a", ""
                // and "b", and the empty one is skipped. A missing folder stops the whole search
                // after its error box.
                while (start <= dirs.size()) {
                    size_t end = dirs.find(';', start);
                    if (end == std::string::npos) end = dirs.size();
                    const std::string dir = dirs.substr(start, end - start);
                    if (!dir.empty() && !SearchFolderChecked(dir, true)) return false;
                    start = end + 1;
                }
                return true;
            }
            default: {
                const std::string sym = host_.ProjectBasePath() + ".sym";
                std::error_code ec;
                if (host_.ProjectBasePath().empty() || !fs::is_regular_file(sym, ec)) {
                    shell::ErrorBox("Project must be compiled first.");
                    return false;
                }
                // Any other searchIn value also searches the project. A file that fails throws,
                // and the catch below reports it.
                for (const auto& file : host_.ProjectFiles(sym)) SearchFile(file);
                return true;
            }
        }
    } catch (const std::exception& e) {
        // The rows found before the failure stay.
        shell::ErrorBox(e.what());
        return false;
    }
}

// Trailing separators are removed, but a lone "/" stays: "/src//" becomes "/src".
bool TFindModel::SearchFolderChecked(std::string dir, bool recurse) {
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) {
        shell::ErrorBox("Directory not found: " + dir);
        return false;
    }
    SearchFolder(dir, recurse);
    return true;
}

void TFindModel::SearchFolder(const fs::path& dir, bool recurse) {
    // A folder reached again through a link is not searched twice, so
    // linked folders cannot make the search go round for ever.
    struct stat st {};
    // stat follows links, so a link to a folder already searched gives the same device and inode
    // and is skipped. A folder that cannot be stat'ed is skipped silently.
    if (::stat(dir.c_str(), &st) != 0) return;
    if (!visited_.insert({uint64_t(st.st_dev), uint64_t(st.st_ino)}).second) return;
    std::vector<fs::path> files, folders;
    std::error_code ec;
    // An error while listing ends the loop. It is thrown before any file of this folder is read,
    // but rows from folders already searched stay.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kindError;
        // An entry whose status cannot be read is neither a file nor a folder and is skipped.
        const fs::file_status status = it->status(kindError);  // through links
        // Only regular files: reading a pipe or a device could block.
        if (fs::is_regular_file(status))
            files.push_back(it->path());
        else if (recurse && fs::is_directory(status))
            folders.push_back(it->path());
    }
    if (ec)
        throw std::runtime_error("Cannot read the folder " + dir.string() + ": " + ec.message());
    // Files come before subfolders, each in sorted path order, so rows appear in the same order
    // every run; subfolders below the first level are always searched.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const auto& file : files) SearchFile(file.string());
    for (const auto& folder : folders) SearchFolder(folder, true);
}

// The open page is saved first, so the search reads the editor's unsaved text. results_ is fetched
// here because SearchFile may be called without FindAll.
void TFindModel::SearchFile(const std::string& file) {
    host_.SaveOpenFile(file);
    if (results_ == nullptr) results_ = host_.FindResults();
    if (wanted_.empty()) return;
    // A file larger than the editor opens is named in the list and skipped:
    // its hits could not be shown, and reading it would stall the search.
    try {
        CheckEditorFileSize(file);
    } catch (const EEditorError& e) {
        if (results_ != nullptr) results_->AddResult(kNotSearched + e.what(), "");
        return;
    }
    // fclose runs on every exit, the two throws included.
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
    if (!in) throw std::runtime_error("Cannot open " + file + ": " + std::strerror(errno));
    std::string data;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) data.append(buffer, got);
    if (std::ferror(in.get()) != 0)
        throw std::runtime_error("Cannot read " + file + ": " + std::strerror(errno));
    std::string upper;
    int64_t lineNo = 0;
    size_t start = 0;
    // Lines end at '\n', and a '\r' before it is dropped. A last line with no newline still
    // counts, and a final newline adds no empty line: "ab\r\ncd" gives "ab" and "cd".
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        const size_t next = end == std::string::npos ? data.size() : end + 1;
        if (end == std::string::npos) end = data.size();
        if (end > start && data[end - 1] == '\r') --end;
        ++lineNo;
        const std::string_view line(data.data() + start, end - start);
        size_t at;
        // The copy and wanted_ are both upper-cased byte by byte, so the offset found matches the
        // original line.
        if (ignoreCase) {
            upper.assign(line);
            ToUpper(upper);
            at = upper.find(wanted_);
        } else {
            at = line.find(wanted_);
        }
        // Count() before AddResult is the index this row is about to get.
        if (at != std::string::npos && results_ != nullptr && firstHit_ < 0)
            firstHit_ = results_->Count();
        // Only the first hit in a line is listed, and its column counts from 1: an offset of 0
        // gives column 1.
        if (at != std::string::npos && results_ != nullptr)
            results_->AddResult(FindRowText(file, lineNo, static_cast<int>(at) + 1,
                                            static_cast<int>(wanted_.size()), std::string(line)),
                                file);
        start = next;
    }
}

}  // namespace editor
