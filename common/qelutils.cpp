#include "common/qelutils.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/pump/qelpump.h"
#include "platform/ui.h"

namespace shell {

void WaitSeconds(double seconds) {
    auto& clock = platform::Clock();
    const int64_t end = clock.NowMs() + static_cast<int64_t>(std::llround(seconds * 1000.0));
    while (clock.NowMs() < end) {
        qel_pump_run();
        clock.SleepMs(std::min<int64_t>(10, end - clock.NowMs()));
    }
}

void ErrorBox(const std::string& text) {
    platform::ui::Ui().MessageBox(text, "Error", platform::ui::TBoxKind::Error);
}

void FileVersionText(const std::filesystem::path& file, std::string& text) {
    std::filesystem::path manifest = file;
    manifest += ".version";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(manifest, ec)) {
        text = "???";
        return;
    }
    platform::TIniFile ini(manifest);
    for (const char* table : {"040904E4", "04090000"}) {
        if (ini.ValueExists(table, "FileVersion")) {
            text = ini.ReadString(table, "FileVersion", "");
            return;
        }
    }
}

void WriteStdErrLine(const std::string& line) {
    if (::fcntl(STDERR_FILENO, F_GETFD) == -1) return;
    std::string out = line + "\r\n";
    const char* p = out.data();
    size_t left = out.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

bool IsBlankField(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace shell
