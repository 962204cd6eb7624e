// The source editor on a large file: opening a 50,000-line C file (read,
// split, comment scan), scrolling through it page by page as the painter
// asks for comment ranges, and one keystroke with comment upkeep at its end.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "ide/editor/commentlist.h"

namespace {

const std::filesystem::path& BigFile() {
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() /
                 ("qel_editor_bench_" + std::to_string(::getpid()) + ".c");
        std::ofstream out(p, std::ios::binary);
        for (int i = 0; i < 50000; ++i) {
            switch (i % 10) {
                case 0:
                    out << "/* block " << i << "\r\n";
                    break;
                case 1:
                    out << "   still a comment */\r\n";
                    break;
                case 2:
                    out << "int f" << i << "(int a, char* s) {\r\n";
                    break;
                case 3:
                    out << "\tif (a > 3) return a; // line comment\r\n";
                    break;
                case 4:
                    out << "\ts = \"a /* string */ b\";\r\n";
                    break;
                default:
                    out << "\tx = y + " << i << "; /* short */\r\n";
                    break;
            }
        }
        return p;
    }();
    return path;
}

void OpenFile(benchmark::State& state) {
    for (auto _ : state) {
        editor::CCommentList e;
        e.LoadFromFile(BigFile());
        e.Rescan();
        benchmark::DoNotOptimize(e.LineCount());
    }
}
BENCHMARK(OpenFile)->Unit(benchmark::kMillisecond);

void ScrollThrough(benchmark::State& state) {
    editor::CCommentList e;
    e.LoadFromFile(BigFile());
    e.Rescan();
    e.SetVisibleRows(50);
    for (auto _ : state) {
        e.SetCaretPos(1, 1);
        while (e.TopLine() + e.VisibleRows() <= e.LineCount()) {
            e.ProcessCommand(editor::ccNextPage);
            // What the painter asks for each visible row.
            for (int line = e.TopLine(); line < e.TopLine() + e.VisibleRows(); ++line) {
                if (!e.FindLine(line)) continue;
                editor::TColumnSpan span;
                editor::TCommentRange* node = nullptr;
                while (e.NextRangeOnLine(span, node)) benchmark::DoNotOptimize(span);
            }
        }
    }
}
BENCHMARK(ScrollThrough)->Unit(benchmark::kMillisecond);

void KeystrokeAtTheEnd(benchmark::State& state) {
    editor::CCommentList e;
    e.LoadFromFile(BigFile());
    e.Rescan();
    const int last = e.LineCount();
    e.SetCaretPos(last, e.LineLength(last) + 1);
    int n = 0;
    for (auto _ : state) {
        const editor::TEditSnapshot before = e.TakeSnapshot();
        if (++n % 40 == 0) {
            e.ProcessCommand(editor::ccNewLine);
            e.UpdateComments(1, before);
        } else {
            e.HandleChar('x');
            e.UpdateComments(0, before);
        }
    }
}
BENCHMARK(KeystrokeAtTheEnd)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
