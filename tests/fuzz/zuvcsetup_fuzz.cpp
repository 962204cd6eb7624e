// zuvc's setup mode over the files it finds: MPLAB 5's mplab.ini and the
// ICEPIC emulator's ini file. The first two input bytes give the length of
// mplab.ini, the rest is the ICEPIC file. Each step either writes its key
// into the file, where it then reads back, or says that it could not.
#include <algorithm>
#include <filesystem>
#include <string>

#include "cmdline/zuvcsetup_model.h"
#include "platform/inifile.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    fuzzsupport::InstallQuietUi();
    fuzzsupport::TInput in(data, size);
    const auto mplab = in.Take(in.U16());
    const fs::path dir = fuzzsupport::Scratch() / "setup";
    std::error_code ec;
    fs::remove_all(dir, ec);
    zuvc::TSetupPlaces places;
    places.installFolder = (dir / "base").string() + "/";
    places.zuvcProgram = (dir / "base" / "zuvc" / "zuvc").string();
    places.icdProgram = (dir / "base" / "icd" / "icd").string();
    places.includeDirs = places.installFolder + "devices/;" + places.installFolder + "drivers/";
    places.driveRoot = dir / "c";
    places.registryFile = dir / "registry.ini";
    fs::create_directories(dir / "base");
    fs::create_directories(places.driveRoot / "MPLAB");
    fs::create_directories(places.driveRoot / "windows");
    fuzzsupport::WriteFile("setup/c/MPLAB/MPLAB.INI", mplab);
    fuzzsupport::WriteFile("setup/c/windows/icepic32.ini", in.Rest());

    zuvc::TZuvcSetupModel model(places, {"Brisa", "Calvo"});
    model.SetupIdle();
    const auto said = [&](const std::string& line) {
        return std::find(model.Lines().begin(), model.Lines().end(), line) != model.Lines().end();
    };
    if (said("Installed into ICEPIC32"))
        Expect(platform::TIniFile(dir / "c" / "windows" / "icepic32.ini")
                   .ReadString("App", "Compiler", "") ==
               "\"" + places.zuvcProgram + "\" +F" + model.FamilyLetter);
    if (said("Installed in " + model.MplabDir))
        Expect(platform::TIniFile(dir / "c" / "MPLAB" / "MPLAB.INI")
                   .ReadString("ZUV", "C-COMPILER", "") == "\"" + places.zuvcProgram + "\"w");
    return 0;
}
