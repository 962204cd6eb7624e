// Printing a 20,000-line C file with syntax colours and line numbers to a
// PDF printer at 1200 dpi: the layout into the preview component's pages and
// the print job that replays them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QPrinter>
#include <filesystem>
#include <fstream>
#include <string>

#include "ide/shell/formsettings.h"
#include "ide/shell/printfile.h"
#include "platform/registrystore.h"

namespace {

namespace fs = std::filesystem;

// Returns one scratch directory per process, made on the first call and kept in a function-local
// static; the process id in its name keeps parallel runs apart, and main removes it after every
// benchmark has run.
const fs::path& Folder() {
    static const fs::path dir = [] {
        auto d = fs::temp_directory_path() / ("qel_print_bench_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Writes the 20,000-line source once, on first use, with CRLF endings; the stream closes when the
// lambda returns, so the file is complete before any caller reads it.
const fs::path& BigFile() {
    static const fs::path path = [] {
        const fs::path p = Folder() / "big.c";
        std::ofstream out(p, std::ios::binary);
        for (int i = 0; i < 20000; ++i) {
            switch (i % 8) {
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
                    out << "#define MAX" << i << " (16 + sizeof(long))\r\n";
                    break;
                // Cases 5, 6 and 7 all land here, so three of every eight lines are this statement
                // line.
                default:
                    out << "\tx = y + " << i << "; /* short */ while (x) { x--; }\r\n";
                    break;
            }
        }
        return p;
    }();
    return path;
}

// Layout alone (print false) or layout and the print job.
void PrintBigFile(benchmark::State& state, bool print) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setOutputFileName(QString::fromStdString((Folder() / "big.pdf").string()));
    // These shell settings point at the printer and registry local to this function, so they are
    // reset to null before it returns.
    shell::SetPrinter(&printer);
    platform::TRegistryStore registry(Folder() / "registry.ini");
    shell::SetFormSettingsStore(&registry);
    shell::SetPrintIniPath([] { return (Folder() / "qel.ini").string(); });
    int pages = 0;
    for (auto _ : state) {
        // Built afresh each iteration, so every run pays for loading and laying out the whole
        // file.
        shell::TFPrintFile form;
        form.TabSize = 3;
        form.LoadFile(BigFile().string());
        form.Title = BigFile().string();
        form.PrepareShow();
        // Set after PrepareShow, so LayOutDocument sees syntax colours and line numbers on in
        // every iteration.
        form.chkSyntaxPrint->setChecked(true);
        form.chkPrintLineNumber->setChecked(true);
        form.LayOutDocument();
        if (print) form.The_printer().Print();
        pages = form.The_printer().PageCount();
    }
    // Holds the page count of the last iteration only.
    state.counters["pages"] = pages;
    shell::SetPrinter(nullptr);
    shell::SetFormSettingsStore(nullptr);
    shell::SetPrintIniPath(nullptr);
}
void BM_LayOutSyntaxWithLineNumbers(benchmark::State& state) { PrintBigFile(state, false); }
void BM_PrintSyntaxWithLineNumbersToPdf(benchmark::State& state) { PrintBigFile(state, true); }
BENCHMARK(BM_LayOutSyntaxWithLineNumbers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrintSyntaxWithLineNumbersToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is built, so no display is needed; the QApplication must
    // exist before any QPrinter or form.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing at exit.
    fs::remove_all(Folder(), ec);
    return 0;
}
