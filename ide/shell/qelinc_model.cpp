/*
 * Holds the include-folder list as lines with one selected index, and offers the button operations
 * that keep that index inside the list. SetList parses ";"-separated text and List writes it back.
 * edit_include_list edits a string in memory. edit_include_dirs reads [Directories] Include from a
 * project file, hooks OnSave to write it back, and runs the same dialog.
 */
#include "ide/shell/qelinc_model.h"

#include <exception>
#include <utility>

#include "common/qelutils.h"
#include "platform/inifile.h"

namespace shell {

// Each ";" ends one entry and only trailing text after the last ";" is kept. "a;b;" gives a and b,
// "a;;b" gives a, an empty line and b, "a" gives a, and "" gives nothing.
void TQelIncModel::SetList(const std::string& list) {
    lines.clear();
    // A new list never keeps a selection.
    selected = -1;
    size_t start = 0;
    for (;;) {
        const size_t semi = list.find(';', start);
        if (semi == std::string::npos) {
            if (start < list.size()) lines.push_back(list.substr(start));
            break;
        }
        lines.push_back(list.substr(start, semi - start));
        start = semi + 1;
    }
}

std::string TQelIncModel::List() const {
    std::string list;
    // Each line ends with ";", so ["a","b"] gives "a;b;" and an empty list gives "", which SetList
    // reads back unchanged.
    for (const auto& line : lines) list += line + ";";
    return list;
}

void TQelIncModel::MoveUp() {
    // Selected 0 is already the top, and -1 or a stale index past the end is ignored.
    if (selected <= 0 || selected >= static_cast<int>(lines.size())) return;
    std::swap(lines[static_cast<size_t>(selected)], lines[static_cast<size_t>(selected - 1)]);
    --selected;
}

void TQelIncModel::MoveDn() {
    if (selected < 0 || selected + 1 >= static_cast<int>(lines.size())) return;
    std::swap(lines[static_cast<size_t>(selected)], lines[static_cast<size_t>(selected + 1)]);
    ++selected;
}

void TQelIncModel::Delete() {
    if (selected < 0 || selected >= static_cast<int>(lines.size())) return;
    lines.erase(lines.begin() + selected);
    // Deleting the last line moves the selection up: with 3 lines and selected 2, it becomes 1.
    // Emptying the list leaves -1.
    if (selected >= static_cast<int>(lines.size())) selected = static_cast<int>(lines.size()) - 1;
}

void TQelIncModel::Add() {
    // Duplicates are added as they stand.
    if (!newname.empty()) lines.push_back(newname);
}

void TQelIncModel::Browse() {
    if (!ChooseFolder) return;
    if (auto folder = ChooseFolder()) newname = *folder;
}

namespace {

bool Run(TQelIncModel& model, const std::string& list, const std::string& caption, bool ticked,
         const TQelIncShow& show) {
    model.caption = caption;
    model.ticked = ticked;
    // Each run starts with an empty edit and no selection.
    model.newname.clear();
    model.SetList(list);
    // An empty show counts as closed without Save, so the callers change nothing.
    return show && show(model);
}

}  // namespace

bool edit_include_list(std::string& list, const std::string& caption, bool& ticked,
                       const TQelIncShow& show) {
    TQelIncModel model;
    if (!Run(model, list, caption, ticked, show)) return false;
    ticked = model.ticked;
    list = model.List();
    return true;
}

bool edit_include_dirs(const std::string& projectFile, const std::string& caption, bool& ticked,
                       std::string& list, const TQelIncShow& show) {
    // An unreadable project file is reported and ends the edit before any dialog, with list
    // possibly unchanged.
    try {
        list = platform::TIniFile(projectFile).ReadString("Directories", "Include", "");
    } catch (const std::exception& e) {
        ErrorBox(e.what());
        return false;
    }
    TQelIncModel model;
    bool written = false;
    // Captures model and written by reference; both outlive the dialog because the lambda is only
    // called inside this function.
    model.OnSave = [&] {
        try {
            platform::TIniFile(projectFile).WriteString("Directories", "Include", model.List());
            written = true;
        } catch (const std::exception& e) {
            // A read-only project keeps its list, and says so.
            ErrorBox(e.what());
        }
        // Stays false after a failed write, so the dialog stays open.
        return written;
    };
    if (!Run(model, list, caption, ticked, show)) return false;
    // A face that closed with Save without calling it has it done now.
    if (!written && !model.OnSave()) return false;
    // Reached only after a successful write, so list and ticked always match the file.
    list = model.List();
    ticked = model.ticked;
    return true;
}

}  // namespace shell
