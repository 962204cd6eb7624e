#include "cmdline/zuvcdirs.h"

#include <filesystem>
#include <optional>

#include "common/pc_dirs.h"

namespace pc_dirs {

namespace {

struct TZuvcDirs {
    std::optional<std::string> examples, drivers, devices;
};

TZuvcDirs& Cache() {
    static TZuvcDirs cache;
    return cache;
}

std::string PreferredFolder(std::optional<std::string>& cached, const char* preferred,
                            const char* otherwise) {
    if (!cached) {
        std::error_code ec;
        const std::string first = BaseDir() + preferred;
        cached = std::filesystem::is_directory(first, ec) ? first : BaseDir() + otherwise;
    }
    return *cached;
}

}  // namespace

std::string ExamplesDir() { return PreferredFolder(Cache().examples, "FE/", "Examples/"); }
std::string DriversDir() { return PreferredFolder(Cache().drivers, "FE/", "Drivers/"); }
std::string DevicesDir() { return PreferredFolder(Cache().devices, "FH/", "Devices/"); }

}  // namespace pc_dirs
