// The folder that stands for "c:\": fixed drive paths mapped below it, each
// name taking the spelling of what is there.
#include "platform/driveroot.h"

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

TEST(DriveRoot, NamesMatchWhatIsThereWithoutCaseAndTheRestStaysAsWritten) {
    qeltest::TempDir dir;
    const fs::path root = dir / "c";
    // The root holds names that differ only in case, such as mplab2 beside MPLAB2, so a match must
    // prefer the exact spelling.
    fs::create_directories(root / "Program Files" / "MPLAB");
    fs::create_directories(root / "mplab");
    fs::create_directories(root / "MPLAB2");
    fs::create_directories(root / "mplab2");
    qeltest::WriteText(root / "windows" / "Icepic32.ini", "");
    // The cases show the mapping: an existing name takes its on-disk spelling, even for PROGRA~1;
    // a trailing separator is dropped; names not present keep their case; d: maps under the same
    // root; and "c:" alone gives the root.
    const std::pair<const char*, fs::path> cases[] = {
        {R"(c:\windows\icepic32.ini)", root / "windows" / "Icepic32.ini"},
        {R"(C:\PROGRA~1\MPLAB\MPLAB.INI)", root / "Program Files" / "MPLAB" / "MPLAB.INI"},
        {R"(c:\program files\mplab\)", root / "Program Files" / "MPLAB"},
        {"C:/MPLAB/mplab.ini", root / "mplab" / "mplab.ini"},
        {R"(\mplab2)", root / "mplab2"},
        {"MPLAB2", root / "MPLAB2"},
        {R"(d:\new\Folder\x.ini)", root / "new" / "Folder" / "x.ini"},
        {"c:", root},
    };
    for (const auto& [windows, native] : cases)
        EXPECT_EQ(platform::DrivePath(root, windows), native) << windows;
    EXPECT_TRUE(platform::IsDrivePath("c:\\x"));
    // A drive letter that is not at the start does not make a drive path.
    EXPECT_FALSE(platform::IsDrivePath("/opt/c:x"));
}
