// The Eval and RTOS Tasks windows without their faces. Eval evaluates one
// expression on request and can write what the expression changed in
// memory to the target; RTOS Tasks lists the program's tasks and shows the
// selected task's control block and the current task.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
class TIniFile;
}

namespace debugger {

class TDbgFormModel;
class IWatchMemory;

class TDebugFormEvalModel {
 public:
    explicit TDebugFormEvalModel(TDbgFormModel& session);

    std::function<IWatchMemory*()> Memory;
    // The result changed.
    std::function<void()> OnChanged;

    std::string Expression;  // the edit "eexpr"
    bool KeepSideEffects = false;
    std::string Result;  // the memo "evalue"

    // "Eval": the result shown; with "Keep side effects" every byte the
    // evaluation changed is written to the target.
    void Evaluate();
    void LoadSettings(const platform::TIniFile& ini);
    void SaveSettings(platform::TIniFile& ini);

 private:
    // The reader handed to the library: the RAM window's, noting the byte
    // each address held when the library first got it.
    static bool NotingReader(void* context, uint32_t address, uint16_t count, uint8_t** data);
    void WriteChangedBytes(IWatchMemory& memory);

    TDbgFormModel& session_;
    IWatchMemory* memory_ = nullptr;
    std::vector<int16_t> served_;  // -1: not served in this evaluation
};

class TDebugFormTasksModel {
 public:
    explicit TDebugFormTasksModel(TDbgFormModel& session);

    std::function<IWatchMemory*()> Memory;
    std::function<void()> OnChanged;

    // The task symbols' names and the list's items "Task 1" ...
    std::vector<std::string> Names;
    std::vector<std::string> Items;
    int Selected = -1;
    // Without tasks the list and the "Current" labels are hidden.
    bool ListVisible = false;
    std::string Text;     // the text view "tasktext"
    std::string Current;  // "ctaskvlbl"

    void FillTaskList();
    void Started();
    // The selected task's control block and the current task.
    void TaskSelectionChange();
    void RefreshData() { TaskSelectionChange(); }
    // The text of a task control block of seven bytes.
    static std::string BlockText(const uint8_t* block);

 private:
    void Changed();
    // The result text as an integer; false (reported) when it is none.
    bool Integer(const std::string& text, long& value);

    TDbgFormModel& session_;
};

}  // namespace debugger
