#include "ide/shell/qelnavigate_model.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>

#include "common/icdtext.h"
#include "common/pc_dirs.h"
#include "common/qelutils.h"
#include "compiler/buildunits.h"
#include "ide/editor/editorbase.h"
#include "platform/filelimit.h"
#include "platform/inifile.h"
#include "platform/process.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPanelFilter = "Project Files|*.pjt|Source Files|*.c;*.h|All Files|*.*";

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\r\n" : "") + lines[i];
    return text;
}

// The extensions of the files a compile writes, with their descriptions.
// Only such files are ever deleted as output files.
struct TOutputKind {
    const char* ext;
    const char* description;
};
constexpr TOutputKind kOutputKinds[] = {
    {"LST", "C/ASM List file"},        {"HEX", "Intel HEX file"},
    {"COD", "Microchip Debug File"},   {"COF", "COFF Debug file"},
    {"STA", "Statistics text file"},   {"SYM", "Project Symbol text file"},
    {"OSYM", "Unit Symbol text file"}, {"TRE", "Call tree text file"},
    {"O", "Relocatable Object file"},  {"ERR", "Error message text file"},
};

const TOutputKind* OutputKindOf(const std::string& file) {
    const std::string name = pc_dirs::StripPath(file);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return nullptr;
    const std::string ext = icd::UpperCase(name.substr(dot + 1));
    for (const auto& k : kOutputKinds)
        if (ext == k.ext) return &k;
    return nullptr;
}

// The tool buttons of each page: image (its command) and hint.
std::vector<TNavigateModel::TToolButton> ButtonsOf(int page) {
    switch (page) {
        case kProjectsPage:
            return {{tcOpen, "Open Project"},
                    {tcAddUnit, "Add file to list"},
                    {tcRemoveUnit, "Remove file"},
                    {tcMoveUp, "Move up"},
                    {tcMoveDown, "Move down"}};
        case kFilesPage:
            return {{tcOpen, "Open Unit"},
                    {tcAddUnit, "Add Unit"},
                    {tcRemoveUnit, "Remove Unit"},
                    {tcAddDocumentation, "Add Documentation"},
                    {tcBuildNeeded, "Build what is needed"},
                    {tcExpandTree, "Expand Tree"},
                    {tcCollapseTree, "Collapse Tree"}};
        default:
            return {};
    }
}

}  // namespace

std::vector<std::string> ListedFiles(const std::string& file) {
    TStringList listed;
    ReadProjectFiles(file, listed);
    return listed;
}

TTreeNode& TTreeNode::Add(std::string text, TreeNodeData data) {
    auto node = std::make_unique<TTreeNode>();
    node->Text = std::move(text);
    node->Data = std::move(data);
    node->Parent = this;
    Children.push_back(std::move(node));
    return *Children.back();
}

// ------------------------------------------------------------------ properties

std::string FileDateText(const std::string& file) {
    std::error_code ec;
    if (!platform::IsRegularFile(file)) return "???";
    const auto stamp = fs::last_write_time(file, ec);
    if (ec) return "???";
    const std::time_t t = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            std::chrono::file_clock::to_sys(stamp)));
    std::tm tm{};
    localtime_r(&t, &tm);
    // Month names in English whatever the locale, as the texts always were.
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%s-%02d %02d:%02d", tm.tm_mday, kMonths[tm.tm_mon % 12],
                  tm.tm_year % 100, tm.tm_hour, tm.tm_min);
    return text;
}

std::string FileSizeText(const std::string& file) {
    std::error_code ec;
    if (!platform::IsRegularFile(file)) return "???";
    const auto size = fs::file_size(file, ec);
    if (ec) return "???";
    if (size < 128) return "0K";
    if (size < 1024) return "1K";
    return std::to_string(size / 1024) + "K";
}

std::string FileLinesText(const std::string& file) {
    // Counting reads the file through: one larger than the editor opens is
    // not counted.
    std::error_code ec;
    if (!platform::IsRegularFile(file) || fs::file_size(file, ec) > editor::kMaxEditorFileBytes ||
        ec)
        return "???";
    std::ifstream in(file, std::ios::binary);
    if (!in) return "???";
    long lines = 0;
    char last = '\n';
    char buf[4096];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        const auto n = in.gcount();
        lines += std::count(buf, buf + n, '\n');
        last = buf[n - 1];
    }
    if (last != '\n') ++lines;
    return std::to_string(lines);
}

std::string OutputFileDescription(const std::string& file) {
    const TOutputKind* kind = OutputKindOf(file);
    return kind != nullptr ? kind->description : "";
}

std::string TNavigateModel::PropertiesText(const TreeNodeData& data) {
    const std::string& f = data.FileName;
    switch (data.Kind) {
        case kOpenInIde:
        case kOpenWithDefault:
        case kOpenWithProgram:
            return JoinLines({f, "Last Changed: " + FileDateText(f), "Size: " + FileSizeText(f)});
        case nkProject:
            return JoinLines({f, "Last Compiled: " + FileDateText(f + ".sym"), ""});
        case nkUnit:
            return JoinLines(
                {f, "Last Compiled: " + FileDateText(StripExtension(f) + ".osym"), ""});
        case nkUnitFile:
            return JoinLines({f, "Last Changed: " + FileDateText(f), "Lines: " + FileLinesText(f)});
        case nkOutputFile:
            return JoinLines({f, OutputFileDescription(f), "Last Changed: " + FileDateText(f),
                              "Size: " + FileSizeText(f)});
        default:
            return {};
    }
}

std::string TNavigateModel::ProjectListProperties(const std::string& projectFile) {
    return JoinLines(
        {projectFile, "Last Compiled: " + FileDateText(StripExtension(projectFile) + ".sym"), ""});
}

// ------------------------------------------------------------------ the model

TNavigateModel::TNavigateModel(TNavigateHost& host) : host_(host) {
    OpenDialog.Filter = kPanelFilter;
    // Until the first page change the bar shows its designed buttons.
    buttons_ = {{0, "About QEL"},
                {1, "Add file to list"},
                {2, "Remove file"},
                {3, "Move up"},
                {4, "Move Down"}};
    treePopup_ = {{"Open", tcOpen},
                  {"Add Unit", tcAddUnit},
                  {"Remove file", tcRemoveUnit},
                  {"Add document", tcAddDocumentation},
                  {"Compile unit", tcCompileUnit},
                  {"Build All", tcBuildAll},
                  {"Build what is needed", tcBuildNeeded},
                  {"Delete output files", tcDeleteOutput},
                  {"Make current unit", tcMakeCurrentUnit},
                  {"Search for text", tcSearchText},
                  {"Print all source", tcPrintSource},
                  {"Open all source", tcOpenSource},
                  {"Separate Link", -1},
                  {"Properties", tcProperties}};
}

TNavigateModel::~TNavigateModel() = default;

void TNavigateModel::NotifyTree() {
    if (view_ != nullptr) view_->TreeChanged();
}

void TNavigateModel::NotifyList() {
    if (view_ != nullptr) view_->ListChanged();
}

void TNavigateModel::NotifyCommands() {
    if (view_ != nullptr) view_->CommandsChanged();
}

void TNavigateModel::Balloon(const std::string& text) {
    if (view_ != nullptr) view_->ShowInfoBalloon(text, clickX_, clickY_ + 10);
}

void TNavigateModel::RightClickAt(int x, int y) {
    clickX_ = x;
    clickY_ = y;
}

// ------------------------------------------------------------------ the project list

void TNavigateModel::SelectProject(int index) {
    selectedProject_ = index >= 0 && index < static_cast<int>(list_.size()) ? index : -1;
}

void TNavigateModel::LoadProjectList() {
    list_.clear();
    selectedProject_ = -1;
    const platform::TIniFile ini(host_.SettingsFile());
    const long count = ini.ReadInteger("ProjectList", "Count", 0);
    for (long n : ini.ListNumbers("ProjectList", count)) {
        const std::string file = ini.ReadString("ProjectList", std::to_string(n), "");
        if (!file.empty())
            list_.push_back({pc_dirs::BareFileName(file), {file, "", "", nkProject}});
    }
    NotifyList();
}

void TNavigateModel::SaveProjectList() {
    try {
        platform::TIniFile ini(host_.SettingsFile());
        ini.BeginUpdate();
        ini.EraseSection("ProjectList");
        ini.WriteInteger("ProjectList", "Count", static_cast<long>(list_.size()));
        for (size_t i = 0; i < list_.size(); ++i)
            ini.WriteString("ProjectList", std::to_string(i + 1), list_[i].Data.FileName);
        ini.EndUpdate();
    } catch (const std::exception& e) {
        ErrorBox(e.what());
    }
}

void TNavigateModel::AddToProjectList(const std::string& projectFile) {
    const std::string selected =
        selectedProject_ >= 0 ? list_[static_cast<size_t>(selectedProject_)].Data.FileName : "";
    // Paths are names of their own here: two that differ in case are two files.
    std::erase_if(list_, [&](const TListEntry& e) { return e.Data.FileName == projectFile; });
    list_.insert(list_.begin(),
                 {pc_dirs::BareFileName(projectFile), {projectFile, "", "", nkProject}});
    selectedProject_ = -1;
    if (!selected.empty() && selected != projectFile)
        for (size_t i = 0; i < list_.size(); ++i)
            if (list_[i].Data.FileName == selected) selectedProject_ = static_cast<int>(i);
    NotifyList();
}

// ------------------------------------------------------------------ the tree

void TNavigateModel::Select(TTreeNode* node) {
    selected_ = node;
    EnableTreeCommand();
}

void TNavigateModel::ExpandAll() {
    std::function<void(TTreeNode&)> expand = [&](TTreeNode& n) {
        n.Expanded = true;
        for (auto& c : n.Children) expand(*c);
    };
    if (root_) expand(*root_);
}

void TNavigateModel::buildprojecttree(const std::string& base) {
    // A copy: the callers may pass the root's own path, which goes below.
    const std::string basePath = base;
    selected_ = nullptr;
    root_ = std::make_unique<TTreeNode>();
    root_->Text = pc_dirs::BareFileName(basePath) + ".pjt";
    root_->Data = {basePath, "", "", nkProject};
    source_ = &root_->Add("Source", {basePath, "", "", nkSource});

    std::string hex;
    TStringList compile, units, link;
    if (!basePath.empty()) {
        try {
            // A look at the project writes nothing: its [Units] Link is the
            // build's to bring up to date (and to tell when it cannot).
            CollectBuildUnits(basePath, hex, compile, false, units, link, false);
        } catch (const std::exception& e) {
            ErrorBox(e.what());
            units.clear();
        }
    }
    output_ = &root_->Add("Output", {"", "", "", nkOutput});
    try {
        for (const auto& unit : units) {
            TTreeNode& node = source_->Add(pc_dirs::BareFileName(unit), {unit, "", "", nkUnit});
            for (const auto& f : ListedFiles(unit))
                node.Add(pc_dirs::StripPath(f), {f, "", "", nkUnitFile});
        }

        if (!basePath.empty()) {
            // Where the compile wrote them.
            TStringList files;
            ReadOutputFiles(basePath, true, files);
            for (auto& f : files) output_->Add(pc_dirs::StripPath(f), {f, "", "", nkOutputFile});
            for (const auto& unit : units) {
                ReadOutputFiles(unit, false, files);
                if (files.empty()) continue;
                TTreeNode* parent = output_;
                if (units.size() > 1) {
                    parent = &output_->Add(pc_dirs::BareFileName(unit), {unit, "", "", nkUnit});
                } else {
                    // A single unit's list is the project's own when it has no
                    // unit symbol file: each file shows once.
                    std::erase_if(files, [&](const std::string& f) {
                        return std::any_of(output_->Children.begin(), output_->Children.end(),
                                           [&](const auto& c) { return c->Data.FileName == f; });
                    });
                }
                for (const auto& f : files)
                    parent->Add(pc_dirs::StripPath(f), {f, "", "", nkOutputFile});
            }
        }
    } catch (const std::exception& e) {
        // A symbol file that cannot be read: the tree keeps what was read
        // before it.
        ErrorBox(e.what());
    }

    documentation_ = &root_->Add("Documentation", {"", "", "", nkDocuments});
    if (!basePath.empty()) {
        // A project file that cannot be read shows no documents.
        try {
            const platform::TIniFile pjt(basePath + ".pjt");
            const long count = pjt.ReadInteger("Documentation", "Count", 0);
            for (long n : pjt.ListNumbers("Documentation", count)) {
                const std::string key = std::to_string(n);
                const std::string file = pjt.ReadString("Documentation", key, "");
                if (file.empty()) continue;
                const long how = pjt.ReadInteger("Documentation", key + "W", kOpenInIde);
                TreeNodeData data{file, pjt.ReadString("Documentation", key + "T", ""),
                                  pjt.ReadString("Documentation", key + "E", ""),
                                  static_cast<uint8_t>(how >= kOpenInIde && how <= kOpenWithProgram
                                                           ? how
                                                           : kOpenInIde)};
                documentation_->Add(data.Title, data);
            }
        } catch (const std::exception& e) {
            ErrorBox(e.what());
        }
    }
    ExpandAll();
    NotifyTree();
    EnableTreeCommand();
}

void TNavigateModel::AddProjectUnit(const std::string& basePath, const std::string& unitFile) {
    const std::string base = StripExtension(basePath);
    try {
        platform::TIniFile pjt(base + ".pjt");
        // The new unit follows the last one listed; a count beyond the
        // units there are goes back to them.
        const auto listed = pjt.ListNumbers("Units", pjt.ReadInteger("Units", "Count", 0));
        pjt.BeginUpdate();
        long n = listed.empty() ? 0 : listed.back() + 1;
        if (listed.empty()) {
            const bool link = host_.SeparateLinkOn();
            pjt.WriteBool("Units", "Link", link);
            pjt.WriteString("Units", "1", base + (link ? ".o" : ".c (main)"));
            n = 2;
        }
        pjt.WriteInteger("Units", "Count", n);
        pjt.WriteString("Units", std::to_string(n), unitFile);
        pjt.EndUpdate();
    } catch (const std::exception& e) {
        ErrorBox(e.what());
        return;
    }
    buildprojecttree(basePath);
}

void TNavigateModel::RemoveProjectUnit(const std::string& projectFile,
                                       const std::string& unitFile) {
    const std::string unit = StripExtension(unitFile);
    try {
        platform::TIniFile pjt(projectFile);
        const long count = pjt.ReadInteger("Units", "Count", 0);
        std::vector<std::string> kept;
        for (long n : pjt.ListNumbers("Units", count)) {
            const std::string entry = pjt.ReadString("Units", std::to_string(n), "");
            std::string path = entry;
            if (path.ends_with(")")) {
                const auto blank = path.rfind(' ');
                if (blank != std::string::npos) path.resize(blank);
            }
            if (StripExtension(path) != unit) kept.push_back(entry);
        }
        if (static_cast<long>(kept.size()) != count) {
            pjt.BeginUpdate();
            for (size_t i = 0; i < kept.size(); ++i)
                pjt.WriteString("Units", std::to_string(i + 1), kept[i]);
            pjt.WriteInteger("Units", "Count", static_cast<long>(kept.size()));
            pjt.EndUpdate();
        }
    } catch (const std::exception& e) {
        ErrorBox(e.what());
    }
    buildprojecttree(StripExtension(projectFile));
}

bool TNavigateModel::SaveDocumentation(const std::string& projectFile) {
    if (documentation_ == nullptr) return true;
    try {
        platform::TIniFile pjt(projectFile);
        pjt.BeginUpdate();
        pjt.WriteInteger("Documentation", "Count",
                         static_cast<long>(documentation_->Children.size()));
        long n = 0;
        for (const auto& doc : documentation_->Children) {
            const std::string key = std::to_string(++n);
            pjt.WriteString("Documentation", key, doc->Data.FileName);
            pjt.WriteString("Documentation", key + "T", doc->Data.Title);
            pjt.WriteString("Documentation", key + "E", doc->Data.Program);
            pjt.WriteInteger("Documentation", key + "W", doc->Data.Kind);
        }
        pjt.EndUpdate();
    } catch (const std::exception& e) {
        ErrorBox(e.what());
        return false;
    }
    return true;
}

// ------------------------------------------------------------------ pages and commands

void TNavigateModel::SetActivePage(int page) {
    if (page == page_) return;
    page_ = page;
    buttons_ = ButtonsOf(page);
    NotifyCommands();
}

bool TNavigateModel::CommandOnForKind(int command, uint8_t kind) {
    auto in = [kind](std::initializer_list<int> kinds) {
        return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    };
    switch (command) {
        case tcOpen:
            return in({0, 1, 2, 5, 6, 10});
        case tcAddUnit:
            return in({0, 1, 2, 4, 5, 7, 8});
        case tcRemoveUnit:
            return in({4, 5, 7});
        case tcAddDocumentation:
            return in({0, 1, 2, 4, 7, 9});
        case tcCompileUnit:
        case tcMakeCurrentUnit:
            return in({5});
        case tcBuildAll:
        case tcBuildNeeded:
            return in({4, 5, 7, 8});
        case tcDeleteOutput:
            return in({4, 8, 10});
        case tcSearchText:
        case tcPrintSource:
        case tcOpenSource:
            return in({4, 5, 7});
        case tcProperties:
            return in({0, 1, 2, 4, 5, 6, 10});
        default:
            return true;
    }
}

void TNavigateModel::EnableTreeCommand() {
    if (selected_ == nullptr) return;
    for (auto& b : buttons_) b.enabled = CommandOnForKind(b.image, selected_->Data.Kind);
    for (auto& item : treePopup_)
        if (item.tag >= 0) item.visible = CommandOnForKind(item.tag, selected_->Data.Kind);
    NotifyCommands();
}

void TNavigateModel::RunTreeCommand(int command) {
    if (page_ == kProjectsPage)
        RunProjectsCommand(command);
    else if (page_ == kFilesPage)
        RunFilesCommand(command);
}

void TNavigateModel::RunProjectsCommand(int command) {
    const int n = static_cast<int>(list_.size());
    switch (command) {
        case tcOpen:
            ListOpen();
            break;
        case tcAddUnit:
            OpenDialog.FilterIndex = 1;
            OpenDialog.Title = "Add file";
            if (platform::ui::Ui().OpenFileDialog(OpenDialog))
                AddToProjectList(OpenDialog.FileName);
            break;
        case tcRemoveUnit:
            ListRemove();
            break;
        case tcMoveUp:
            if (selectedProject_ > 0) {
                std::swap(list_[static_cast<size_t>(selectedProject_)],
                          list_[static_cast<size_t>(selectedProject_ - 1)]);
                --selectedProject_;
                NotifyList();
            }
            break;
        case tcMoveDown:
            if (selectedProject_ >= 0 && selectedProject_ + 1 < n) {
                std::swap(list_[static_cast<size_t>(selectedProject_)],
                          list_[static_cast<size_t>(selectedProject_ + 1)]);
                ++selectedProject_;
                NotifyList();
            }
            break;
        default:
            break;
    }
}

void TNavigateModel::ListOpen() {
    if (selectedProject_ >= 0)
        host_.doopenproject(list_[static_cast<size_t>(selectedProject_)].Data.FileName);
}

void TNavigateModel::ListRemove() {
    if (selectedProject_ < 0) return;
    list_.erase(list_.begin() + selectedProject_);
    selectedProject_ = -1;
    NotifyList();
}

void TNavigateModel::ListProperties() {
    if (selectedProject_ >= 0)
        Balloon(ProjectListProperties(list_[static_cast<size_t>(selectedProject_)].Data.FileName));
}

void TNavigateModel::RunFilesCommand(int command) {
    const bool needsNoSelection = command == tcBuildAll || command == tcBuildNeeded ||
                                  command == tcSearchText || command == tcExpandTree ||
                                  command == tcCollapseTree;
    if (selected_ == nullptr && !needsNoSelection) return;
    const TreeNodeData data = selected_ != nullptr ? selected_->Data : TreeNodeData{};
    const std::string project = host_.ProjectBasePath() + ".pjt";
    // The symbol file of the selected node for Print and Open all source.
    auto symbolFile = [&] {
        const std::string base = StripExtension(data.FileName);
        return platform::IsRegularFile(base + ".sym") ? base + ".sym" : base + ".osym";
    };
    switch (command) {
        case tcOpen:
            switch (data.Kind) {
                case kOpenInIde:
                case nkUnitFile:
                case nkOutputFile:
                    host_.doopenbyext(data.FileName, false);
                    break;
                case kOpenWithDefault:
                    if (view_ != nullptr) view_->OpenDocument(data.FileName);
                    break;
                case kOpenWithProgram:
                    try {
                        platform::TProcess program;
                        program.Start(data.Program, {data.FileName});
                        program.Detach();
                    } catch (const std::exception& e) {
                        ErrorBox(e.what());
                    }
                    break;
                case nkUnit: {
                    // A unit known only by its base path is its C file too.
                    std::string c = data.FileName;
                    if (c.ends_with(".o")) c.resize(c.size() - 2);
                    host_.doopenbyext(c + ".c", false);
                    break;
                }
                default:
                    break;
            }
            break;
        case tcAddUnit:
            OpenDialog.FilterIndex = 2;
            OpenDialog.Title = "Main File Name";
            if (platform::ui::Ui().OpenFileDialog(OpenDialog))
                AddProjectUnit(host_.ProjectBasePath(), OpenDialog.FileName);
            break;
        case tcRemoveUnit:
            if (data.Kind == nkUnit) RemoveProjectUnit(project, data.FileName);
            break;
        case tcAddDocumentation: {
            OpenDialog.FilterIndex = 3;
            OpenDialog.Title = "Add Documentation";
            if (!platform::ui::Ui().OpenFileDialog(OpenDialog) || documentation_ == nullptr) break;
            TreeNodeData doc{OpenDialog.FileName, pc_dirs::StripPath(OpenDialog.FileName), "",
                             kOpenInIde};
            int how = kOpenInIde;
            // Closing the description with its close box adds nothing.
            if (!EditDocumentDescription(
                    doc.Title, how, doc.Program,
                    view_ != nullptr ? view_->DocumentDialog() : TDocDescShow()))
                break;
            doc.Kind = static_cast<uint8_t>(how);
            documentation_->Add(doc.Title, doc);
            ExpandAll();
            NotifyTree();
            // A project that cannot take the document shows what it has.
            if (!SaveDocumentation(project)) buildprojecttree(root_->Data.FileName);
            break;
        }
        case tcCompileUnit:
            if (data.Kind == nkUnit) host_.setunitfile(data.FileName);
            host_.buildproject(false, false);
            break;
        case tcBuildAll:
            host_.buildproject(true, false);
            break;
        case tcBuildNeeded:
            host_.buildproject(true, true);
            break;
        case tcDeleteOutput: {
            if (output_ == nullptr) break;
            if (platform::ui::Ui().QueryBox("Delete all output files?", "Confirm",
                                            platform::ui::mbYes | platform::ui::mbNo) !=
                platform::ui::qrYes)
                break;
            // Only files a compile writes go, whatever a symbol file lists.
            for (const auto& child : output_->Children) {
                const std::string& file = child->Data.FileName;
                std::error_code ec;
                if (OutputKindOf(file) != nullptr) fs::remove(file, ec);
            }
            buildprojecttree(root_->Data.FileName);
            break;
        }
        case tcMakeCurrentUnit:
            host_.setunitfile(data.FileName);
            break;
        case tcSearchText:
            host_.FindTextInProject();
            break;
        case tcPrintSource:
            host_.PrintProjectFiles(symbolFile());
            break;
        case tcOpenSource:
            host_.OpenProjectFiles(symbolFile());
            break;
        case tcProperties:
            Balloon(PropertiesText(data));
            break;
        case tcExpandTree:
            ExpandAll();
            NotifyTree();
            break;
        case tcCollapseTree:
            for (TTreeNode* folder : {source_, output_})
                if (folder != nullptr)
                    for (auto& child : folder->Children) child->Expanded = false;
            NotifyTree();
            break;
        default:
            break;
    }
}

}  // namespace shell
