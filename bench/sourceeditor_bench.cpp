// The source editor window on a large C file, offscreen: opening a
// 50,000-line file in a syntax-colouring editor and painting its first
// screen, and one character typed at the end of the file with everything
// that follows it (insert, comment upkeep, colouring and a repaint).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <string>

#include "ide/editor/sourceeditorview.h"

namespace {

const std::filesystem::path& BigFile() {
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() /
                 ("qel_source_bench_" + std::to_string(::getpid()) + ".c");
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
                case 5:
                    out << "#define MAX" << i << " (16 + sizeof(long))\r\n";
                    break;
                default:
                    out << "\tx = y + " << i << "; /* short */ while (x) { x--; }\r\n";
                    break;
            }
        }
        return p;
    }();
    return path;
}

struct TWindow {
    TWindow() : view(control) {
        control.SetTokensFile(std::filesystem::temp_directory_path() / "qel_no_tokens.txt");
        control.ApplyOptions(editor::TEditorOptions{});
        view.resize(1000, 800);
    }
    editor::TOvcTextFileEditorSyntax control;
    editor::TSourceEditorView view;
};

void OpenAndPaintFirstScreen(benchmark::State& state) {
    BigFile();
    for (auto _ : state) {
        TWindow w;
        w.control.LoadFromFile(BigFile());
        const QImage first = w.view.viewport()->grab().toImage();
        benchmark::DoNotOptimize(first.constBits());
    }
}
BENCHMARK(OpenAndPaintFirstScreen)->Unit(benchmark::kMillisecond);

void TypeACharacterAtTheEnd(benchmark::State& state) {
    TWindow w;
    w.control.LoadFromFile(BigFile());
    const int last = w.control.LineCount();
    w.control.SetCaretPos(last, w.control.LineLength(last) + 1);
    w.view.viewport()->grab();
    int n = 0;
    for (auto _ : state) {
        if (++n % 60 == 0)
            w.control.HandleKey(editor::vkReturn, 0);
        else
            w.control.HandleChar(n % 7 == 0 ? '(' : 'x');
        // The deferred paint after a command only invalidates again; the
        // paint that follows it is the one measured.
        w.control.PaintDeferred = false;
        const QImage shown = w.view.viewport()->grab().toImage();
        benchmark::DoNotOptimize(shown.constBits());
    }
}
BENCHMARK(TypeACharacterAtTheEnd)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(BigFile());
    return 0;
}
