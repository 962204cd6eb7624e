// The debugger's marks of one editor: the execution line and the breakpoint
// lines, drawn in the gutter from two 15 x 15 images that all editors share.
#pragma once

#include <memory>
#include <vector>

class QPainter;

namespace editor {

struct TCodeFlagImages;

class CCodeFlags {
 public:
    static constexpr int kImageSize = 15;

    CCodeFlags();
    ~CCodeFlags();
    CCodeFlags(const CCodeFlags&) = delete;
    CCodeFlags& operator=(const CCodeFlags&) = delete;

    bool IsMarked(int line) const;
    void Add(int line);  // kept in ascending order
    void SetMark(int line, bool on);
    // True when the line was marked and now is not.
    bool Toggle(int line);
    void Clear() { lines_.clear(); }
    const std::vector<int>& Lines() const { return lines_; }

    int ExecutionLine() const { return executionLine_; }
    void SetExecutionLine(int line) { executionLine_ = line; }

    void DrawArrow(QPainter& canvas, int x, int y) const;       // image 0
    void DrawBreakpoint(QPainter& canvas, int x, int y) const;  // image 1

    // How many CCodeFlags share the images now (0: they are freed).
    static long SharedImageUsers();

 private:
    std::shared_ptr<const TCodeFlagImages> images_;
    std::vector<int> lines_;
    int executionLine_ = 0;
};

}  // namespace editor
