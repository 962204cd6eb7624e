// zuvc's setup mode: connects the installed compilers to the outside tools
// (MPLAB 5 through its ini and tool files, MPLAB 6 through the registry,
// the ICEPIC emulator through its ini file, the SX-Key programmer through
// the IDE's settings), makes zuvc.ini and removes the old ICD program's
// files. Progress is a list of lines; a step that cannot write its file
// says so in a line of its own and its success line is left out, and the
// setup as a whole then counts as failed.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zuvc {

struct TSetupPlaces {
    // The install base, with its trailing '/': zuvc.ini, the old ICD
    // program's files and the MPLAB 6 plug-in lie here.
    std::string installFolder;
    // The IDE's settings file, the one it reads its tool entries from.
    std::filesystem::path qelIni;
    // The first progress line when there is one: why qelIni is the user's
    // own file (an install he cannot write), or why it could not be.
    std::string qelIniNotice;
    // The zuvc program the outside tools are to start, and the ICD program
    // that replaced the old one.
    std::string zuvcProgram, icdProgram;
    // The include folders zuvc.ini names, ";" between (each with its
    // trailing '/'): those qel's include list starts with.
    std::string includeDirs;
    // The folder that stands for "c:\".
    std::filesystem::path driveRoot;
    // The registry; empty for the per-user store.
    std::filesystem::path registryFile;
};

// The places of this installation: pc_dirs' base, zuvc and settings file
// (the user's own, made as the IDE makes it, when he may not write the
// shared one), the per-user drive root and registry.
TSetupPlaces InstalledSetupPlaces();

class TZuvcSetupModel {
 public:
    // installedCompilers: the short names of the compilers present
    // ("Brisa", "Calvo", "Ferix", "Nimbo", ...).
    TZuvcSetupModel(TSetupPlaces places, const std::vector<std::string>& installedCompilers);

    // Called for every progress line as it is added.
    std::function<void(const std::string&)> OnLine;
    const std::vector<std::string>& Lines() const { return lines_; }
    // True when a write failed or a tool to link was not found: the setup
    // did not do all it was run for.
    bool Failed() const { return failed_; }

    // The whole setup (everything but showing the window).
    void SetupIdle();

    bool SxKeyMode = false;
    char FamilyLetter = 'B';
    std::string MplabDir;     // with its trailing '/', or empty
    std::string SxKeyFolder;  // with its trailing '/', or empty

    // The steps.
    void LinkSxKey();
    void CreateZuvcIni();
    void InstallIcepic();
    void DeleteOldTaviFiles();
    std::string MplabInstallDir() const;
    void FindMplab5();
    bool RegisterMplab5();
    bool RegisterMplab6(const std::string& path);
    bool WriteZuvcMtc();
    bool WriteTlZuvIni();
    std::string SxKeyDir();

    std::filesystem::path QelIni() const;
    std::filesystem::path IcepicIni() const;

 private:
    void Add(const std::string& line);
    // Runs a step's writes; a failure adds a line naming the file and the
    // reason. False when it failed.
    bool Try(const std::function<void()>& writes);
    std::filesystem::path InInstall(const std::string& name) const;
    bool WriteToolFile(const std::string& name, const std::vector<std::string>& lines);

    TSetupPlaces places_;
    std::vector<std::string> lines_;
    bool failed_ = false;
};

}  // namespace zuvc
