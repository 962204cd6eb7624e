// The Include Files dialog without its window: the folder list in search
// order with its buttons, and the two ways the IDE edits a list with it (a
// list in memory, or the [Directories] Include list of a project file).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shell {

class TQelIncModel {
 public:
    // The list box, one folder a line in search order; -1: nothing selected.
    std::vector<std::string> lines;
    int selected = -1;
    // The new-name edit, the check box's caption and its state.
    std::string newname;
    std::string caption;
    bool ticked = false;
    // The folder dialog of "..."; nothing when it was cancelled.
    std::function<std::optional<std::string>()> ChooseFolder;
    // What "Save" does before the dialog closes; false keeps it open with
    // its entries (a list its file refused). None: it just closes.
    std::function<bool()> OnSave;

    // An include-folder list: each folder followed by ";". The empty text
    // after the last ";" is no folder.
    void SetList(const std::string& list);
    std::string List() const;

    // "Move Up" and "Move Dn": the selected line trades places with its
    // neighbour and stays selected; nothing at the ends.
    void MoveUp();
    void MoveDn();
    // "Delete": the selected line goes.
    void Delete();
    // "Add": the edit's text, as typed, becomes the last line; an empty
    // edit adds nothing.
    void Add();
    // "...": the chosen folder goes into the edit.
    void Browse();
};

// Shows the dialog modally over the model; true when it was closed with
// "Save". An empty one stands for a dialog closed at once.
using TQelIncShow = std::function<bool(TQelIncModel&)>;

// Edits a list in memory. Without "Save" list and ticked stay as they were
// and the answer is false; with it ticked takes the box's state and list the
// lines, each followed by ";".
bool edit_include_list(std::string& list, const std::string& caption, bool& ticked,
                       const TQelIncShow& show);

// Edits [Directories] Include of a project file. Without "Save" the file is
// not touched and list is the list as read. With it the new list is written
// and handed back and ticked takes the box's state; a file that cannot be
// written is reported and the dialog stays open with the list typed, and
// when it is closed without a save list and ticked stay as the file has
// them. A file that cannot be read is reported and no dialog shows.
bool edit_include_dirs(const std::string& projectFile, const std::string& caption, bool& ticked,
                       std::string& list, const TQelIncShow& show);

}  // namespace shell
