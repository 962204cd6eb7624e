#include "ide/wizards/qelwizard_model.h"

#include <cctype>
#include <filesystem>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "compiler/buildunits.h"
#include "ide/shell/qelmnew_model.h"
#include "ide/wizards/wizbaud.h"
#include "ide/wizards/wizfiles.h"
#include "platform/atomicfile.h"
#include "platform/inifile.h"
#include "platform/ui.h"

namespace wizards {

namespace {

constexpr const char* kSection = "QELWIZARD";
constexpr const char* kCodeStyle = "CODESTYLE";

std::vector<TPageCode> AssembledPages(TPicWizard& w) {
    std::vector<TPageCode> pages;
    for (const int page : kAssemblyOrder) {
        const auto code = WizardPages()[static_cast<size_t>(page)].code;
        if (code != nullptr) pages.push_back([&w, code](int section) { return code(w, section); });
    }
    return pages;
}

// The first ".c" of the file name, in either case; npos when it has none.
size_t FirstDotC(const std::string& path) {
    for (size_t i = FileNameStart(path); i + 1 < path.size(); ++i)
        if (path[i] == '.' && (path[i + 1] == 'c' || path[i + 1] == 'C')) return i;
    return std::string::npos;
}

// The Interrupts page is built when the device changes; showing it builds
// it only when it is empty.
void RefreshInterrupts(TPicWizard& w) {
    if (w.interrupts.intchecklist.items.empty()) update_interrupts_page(w);
}

}  // namespace

std::string ExistingFolders(const std::string& includeDirs) {
    std::string kept;
    size_t start = 0;
    while (start < includeDirs.size()) {
        const size_t semicolon = includeDirs.find(';', start);
        const std::string folder = includeDirs.substr(start, semicolon - start);
        std::error_code ec;
        if (!folder.empty() && std::filesystem::is_directory(folder, ec)) kept += folder + ";";
        if (semicolon == std::string::npos) break;
        start = semicolon + 1;
    }
    return kept;
}

const std::array<TWizardPage, kPageCount>& WizardPages() {
    static const std::array<TWizardPage, kPageCount> pages = {{
        {"General", nullptr, GeneralPageCode},
        {"Communications", update_communications_page, CommunicationsPageCode},
        {"SPI and LCD", update_spilcd_page, SpiLcdPageCode},
        {"Timers", update_timers_page, TimersPageCode},
        {"FerixTimers", update_ferixtimers_page, FerixTimersPageCode},
        {"Analog", update_analog_page, AnalogPageCode},
        {"Other", update_other_page, OtherPageCode},
        {"Interrupts", RefreshInterrupts, InterruptsPageCode},
        {"Drivers", update_drivers_page, DriversPageCode},
        {"I/O Pins", update_iopins_page, IoPinsPageCode},
        {"High/Low Voltage", update_hldv_page, VoltagePageCode},
        {"Intr Oscillator Config", update_osc_page, OscillatorPageCode},
        {"Header Files", nullptr, HeaderFilesPageCode},
    }};
    return pages;
}

// General, I/O Pins, Analog, Communications, SPI and LCD, Timers,
// FerixTimers, Other, Drivers, Header Files, Interrupts, High/Low Voltage,
// Intr Oscillator Config.
const std::array<int, kPageCount> kAssemblyOrder = {0, 9, 5, 1, 2, 3, 4, 6, 8, 12, 7, 10, 11};

TPicWizard::TPicWizard(std::function<std::string()> iniFilePath)
    : IniFilePath(iniFilePath ? std::move(iniFilePath) : [] { return pc_dirs::IniFilePath(); }) {
    general.np_clock.value = 20000000;
    pc_chipr::SetDeviceDb(pc_dirs::UtilsDir() + "devices.dat");
    try {
        pc_chipr::ListDevices(general.NP_DEVICE.items, kFamilies, 0);
    } catch (const pc_chipr::EDeviceDbError&) {
        // Without the database the list stays empty and no device is found.
    }
    for (size_t i = 0; i < general.NP_DEVICE.items.size(); ++i)
        if (general.NP_DEVICE.items[i] == "PIC16C74") general.NP_DEVICE.itemIndex = int(i);
    update_timers_page(*this);
    try {
        drivers = LoadDrivers();
    } catch (const EWizardFileError& e) {
        // The wizard is made when the IDE starts: the run says it.
        driversRefused = e.what();
    }
    FillDriverList(drivers, driversPage.driverlist);
    std::string style = "nextline";
    try {
        style = platform::TIniFile(IniFilePath()).ReadString(kSection, kCodeStyle, style);
    } catch (const std::exception&) {
        // An unreadable settings file leaves the default style.
    }
    general.functiongenoptions.itemIndex = style == "nextline" ? 0 : 1;
    functiongenoptionsClick(*this);
}

void TPicWizard::FormDestroy() {
    platform::TIniFile(IniFilePath())
        .WriteString(kSection, kCodeStyle,
                     general.functiongenoptions.itemIndex == 1 ? "sameline" : "nextline");
}

void ShowPage(TPicWizard& w, int page) {
    if (page < 0 || page >= kPageCount) return;
    w.shownPage = page;
    if (const auto refresh = WizardPages()[static_cast<size_t>(page)].refresh) refresh(w);
}

std::string PageCode(TPicWizard& w, int section) {
    if (w.shownPage < 0 || w.shownPage >= kPageCount) return {};
    const auto code = WizardPages()[static_cast<size_t>(w.shownPage)].code;
    return code != nullptr ? code(w, section) : std::string();
}

void PrepareCode(TPicWizard& w) {
    update_communications_page(w);
    FitOscillatorToClock(w);
    ClaimPins(w);
}

std::string ViewCode(TPicWizard& w) {
    PrepareCode(w);
    return PreviewText([&w](int section) { return PageCode(w, section); });
}

void NP_DEVICEChange(TPicWizard& w) {
    update_general_page(w);
    update_interrupts_page(w);
}

void functiongenoptionsClick(TPicWizard& w) {
    w.sameLineBraces = w.general.functiongenoptions.itemIndex > 0;
}

TWizardOutput OutputNames(const std::string& mainFile) {
    TWizardOutput out;
    out.cFile = mainFile;
    const size_t dot = FirstDotC(mainFile);
    out.projectBase = mainFile.substr(0, dot);
    out.hFile = out.projectBase + ".h";
    if (dot != std::string::npos) out.projectExt = mainFile.substr(dot + 1, 3);
    return out;
}

std::string DeviceHeaderName(const std::string& device) {
    size_t i = 0;
    while (i < device.size() && device[i] >= 'A' && device[i] <= 'Z') ++i;
    return device.substr(i);
}

std::string MainFileText(TPicWizard& w, const std::string& hFile) {
    return MainFileText(hFile, AssembledPages(w), w.sameLineBraces);
}

std::string HeaderFileText(TPicWizard& w) {
    return HeaderFileText(DeviceHeaderName(w.general.NP_DEVICE.Selected()), AssembledPages(w));
}

void AddGeneratorNames(const TPicWizard& w, TCodeNames& names) {
    GeneralPageNames(w, names);
    IoPinsPageNames(names);
    SpiLcdPageNames(names);
    TimersPageNames(names);
    OtherPageNames(names);
    MiscPagesNames(names);
    for (const std::string& name : w.interrupts.names) names.Add("INT_" + name);
    const TAnalogPage& a = w.analog;
    for (const auto* list : {&a.pinNames, &a.clockNames, &a.tadNames, &a.modeNames, &a.triggerNames,
                             &a.interruptNames, &a.rangeNames})
        for (const std::string& choice : *list) names.AddCode(choice);
    names.AddCodes({"setup_adc_ports(NO_ANALOGS) setup_adc()"});
}

TCodeNames CodeNames(TPicWizard& w) {
    size_t head = 0;
    const std::string header =
        HeaderFileText(DeviceHeaderName(w.general.NP_DEVICE.Selected()), AssembledPages(w), &head);
    TCodeNames names = WrittenCodeNames(header, head, MainFileText(w, "main.h"));
    AddGeneratorNames(w, names);
    // The standard headers come after the pins' #defines.
    for (const TCheckBox& box : w.headerFiles.boxes)
        if (box.checked && box.caption.ends_with(".h")) names.AddHeader(box.caption);
    return names;
}

std::string TypedFieldsError(TPicWizard& w) {
    const TCodeNames code = CodeNames(w);
    const TNumberEdit& clock = w.general.np_clock;
    return FirstFieldError(
        {{"General", [&clock] { return ClockFieldError("Oscilator Frequency", clock); }},
         {"Communications", [&w, &code] { return CommunicationsFieldsError(w, code); }},
         {nullptr, [&w] { return DriversFieldError(w); }},
         {nullptr, [&w] { return PinRolesFieldError(w); }},
         {"I/O Pins",
          [&w, &code] {
              const std::string error = PinNamesError(w.pins, code);
              return error.empty() ? NamedPinsError(w) : error;
          }}},
        [&w](const std::string& caption) {
            for (int page = 0; page < kPageCount; ++page)
                if (WizardPages()[size_t(page)].caption == caption) ShowPage(w, page);
        });
}

void RunPicWizard(TPicWizard& w, std::string& cFile, std::string& hFile,
                  const std::string& includeDirs, const TPicWizardShow& show) {
    if (!w.driversRefused.empty())
        platform::ui::Ui().MessageBox(w.driversRefused, "New project",
                                      platform::ui::TBoxKind::Warning);
    ShowPage(w, 0);
    w.ccpTexts = {};
    w.ccpUsage = {};
    w.rs232Texts = {};
    w.rs232Pins = {};
    w.rs232Shown = -1;
    update_general_page(w);

    // The project file too: one there is made this part's.
    const TProjectFilesOf filesOf = [](const std::string& c) {
        const TWizardOutput out = OutputNames(c);
        return HeaderAndProject(out.hFile, qelmnew::ProjectFileOf(out.projectBase));
    };
    std::string mainFile;
    if (!AskMainFile(mainFile, filesOf)) return;
    w.general.MAIN_NAME.caption = mainFile;
    cFile.clear();
    hFile.clear();

    const TWizardOk ok = [&] {
        // What OK refuses, it says itself.
        std::string error;
        {
            const TQuietPins quiet(w.pins);
            PrepareCode(w);
            error = TypedFieldsError(w);
        }
        if (!error.empty()) {
            platform::ui::Ui().MessageBox(error, "New project", platform::ui::TBoxKind::Warning);
            return false;
        }
        return WriteNewProject(
            w.general.MAIN_NAME.caption, filesOf,
            [&](const std::string& main) {
                const TWizardOutput out = OutputNames(main);
                // Both texts first: a data file that cannot be read stops
                // the run before anything is written.
                std::vector<TProjectFile> files = {{out.cFile, MainFileText(w, out.hFile)},
                                                   {out.hFile, HeaderFileText(w)}};
                // The project file, new or the one there made this part's,
                // is written with the sources, all or none.
                TProjectFile project;
                try {
                    if (qelmnew::PartProjectFileText(
                            out.projectBase, out.projectExt, w.record.MplabId(), w.Byte(530),
                            ExistingFolders(includeDirs), true, project.path, project.text))
                        files.push_back(std::move(project));
                } catch (const shell::EInOutError& e) {
                    throw platform::EFileWriteError(e.what());
                }
                WriteSourceFiles(files);
                cFile = out.cFile;
                hFile = out.hFile;
            },
            w.ShowState);
    };
    ShowUntilWritten([&](const TWizardOk& windowOk) { return show && show(w, windowOk); }, ok);
}

}  // namespace wizards
