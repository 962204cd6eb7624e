// A record added to the end of a file (a log line, a snapshot) is there
// whole or not at all: a write that fails part way (a full disk, a file
// size limit) cuts the file back to the length it had, so the next reader
// meets no torn record and the next record starts on a line of its own.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

class TAppendFile {
 public:
    TAppendFile() = default;
    // Closes the file as Close does.
    ~TAppendFile();
    TAppendFile(const TAppendFile&) = delete;
    TAppendFile& operator=(const TAppendFile&) = delete;

    // Opens path to add to its end, making it when missing (given as
    // GiveToFolderOwner gives a new file); "" when open, else why not.
    std::string Open(const std::filesystem::path& path);
    // Adds text; after a failure nothing more is written.
    void Write(std::string_view text);
    // Closes the file: "" when all of it got there, else why not, the file
    // cut back to its old length (one Open made goes again); when even that
    // fails, the reason says so too.
    std::string Close();

 private:
    std::filesystem::path path_;
    int fd_ = -1;
    off_t start_ = 0;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    bool made_ = false;
    int error_ = 0;
};

}  // namespace platform
