// The Stack window without its controls: the call chain of the halted
// target. The driver gives the top entry of the target's byte stack (the
// return addresses the program pushed, one byte each); the watch library
// names the function of the program counter and of each entry, reading
// parameters through the RAM window; a line's leading function name leads
// to its source.
#pragma once

#include <string>
#include <vector>

#include "ide/debugger/udbgform_model.h"

namespace debugger {

class IRamWindow;

class TDebugFormStackModel {
 public:
    explicit TDebugFormStackModel(TDbgFormModel& session) : session_(session) {}

    std::vector<std::string> Items;

    // At a halt: the items built anew (none after a driver failure, which
    // is reported; the one error line when the watch library fails).
    void RefreshData(IRamWindow* ram);
    // Double click on item index: the function's source line.
    void GotoItemSource(int index);

    // The output's lines, leading blanks removed and empty ones dropped; a
    // line break inside single or double quotes belongs to the line.
    static std::vector<std::string> SplitLines(const std::string& text);
    // The item's leading run of "0"-"9", "@"-"Z", "_" and "a"-"z".
    static std::string FunctionName(const std::string& item);

 private:
    TDbgFormModel& session_;
};

}  // namespace debugger
