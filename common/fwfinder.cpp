#include "common/fwfinder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

#include "common/fwarchive.h"
#include "common/fwcheck.h"
#include "common/hexcomment.h"
#include "common/hexfile.h"
#include "common/icdtext.h"
#include "common/pc_dirs.h"
#include "platform/filelimit.h"

namespace icd {

namespace fs = std::filesystem;

namespace {

// Images without FIRMWARE_TYPES that are known by their file name.
struct TLegacyImage {
    const char* file;
    bool own;
    uint16_t targets;
    const char* revisions;
    const char* description;  // followed by the version, except MPLAB's
};
constexpr TLegacyImage kLegacyImages[] = {
    {"zuvicd.hex", true, 3, "00,80", "ZUV Tavi Firmware v"},
    {"zuvicd20.hex", true, 3, "20,40", "ZUV Tavi-20 or Umbo Firmware v"},
    {"zuvicd40.hex", true, 3, "60,A0", "ZUV Umbo-40 Firmware v"},
    {"mpl876.hex", false, 1, "00", "Microchip MPLAB Firmware"},
};

std::vector<std::string> CommaList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start) items.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

// The text after the first "x", as ReadHexNumber reads it.
std::string AfterX(const std::string& value) {
    const size_t x = value.find('x');
    return x == std::string::npos ? value : value.substr(x + 1);
}

// Upper-case hexadecimal of at least two digits.
std::string Hex2(int32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X", static_cast<uint32_t>(value));
    return buf;
}

struct TVersion {
    int32_t major = 0, minor = 0;
    bool operator>(const TVersion& o) const {
        return major > o.major || (major == o.major && minor > o.minor);
    }
};

TVersion ParseVersion(const std::string& text) {
    const size_t dot = text.find('.');
    if (dot == std::string::npos) return {ReadHexNumber(text), 0};
    return {ReadHexNumber(text.substr(0, dot)), ReadHexNumber(text.substr(dot + 1))};
}

THexCommentInfo ReadHeader(const std::string& reference) {
    THexCommentInfo header;
    // A burn request means nothing to the finder; what was read counts.
    header.LoadFromFile(FWArchiveAccess().GetLocalFile(reference));
    return header;
}

std::string VersionSuffix(const THexCommentInfo& header) {
    return Hex2(ReadHexNumber(header.KeyValue("FIRMWARE_MAJOR"))) + "." +
           Hex2(ReadHexNumber(header.KeyValue("FIRMWARE_MINOR")));
}

// A member of an archive is read through a copy with another name, so only
// a loose file can be known by its name.
const TLegacyImage* LegacyImageOf(const std::string& reference) {
    if (reference.find('|') != std::string::npos) return nullptr;
    const std::string name = LowerCase(pc_dirs::StripPath(reference));
    for (const auto& image : kLegacyImages)
        if (name == image.file) return &image;
    return nullptr;
}

bool EndsWithNoCase(const std::string& name, std::string_view suffix) {
    return name.size() >= suffix.size() &&
           UpperCase(name.substr(name.size() - suffix.size())) == UpperCase(suffix);
}

}  // namespace

bool RevisionInList(const std::string& list, uint8_t revision) {
    for (const auto& item : CommaList(list))
        if (ReadHexNumber(item) == revision) return true;
    return false;
}

std::string ModelsText(const std::string& types) {
    std::vector<std::string> names;
    bool tavi = false;
    for (const auto& item : CommaList(types)) {
        const char* name = nullptr;
        switch (ReadHexNumber(item)) {
            case 0x00:
            case 0x80:
                if (!tavi) name = "Tavi";
                tavi = true;
                break;
            case 0x02:
                name = "Vorka";
                break;
            case 0x20:
                name = "Tavi-20";
                break;
            case 0x40:
                name = "Umbo";
                break;
            case 0x60:
            case 0x61:
            case 0x63:
            case 0x64:
                name = "Umbo-40";
                break;
            case 0xA0:
            case 0xA3:
                name = "Tavi-40";
                break;
            default:
                break;
        }
        if (name) names.push_back(name);
    }
    std::string text;
    for (const auto& n : names) text += (text.empty() ? "" : " or ") + n;
    return text;
}

std::string TargetsText(uint16_t targets) {
    std::string text;
    const std::pair<uint16_t, const char*> flags[] = {
        {ttPic16, "PIC16"}, {ttPic18, "PIC18"}, {ttDspic, "DSPIC"}};
    for (const auto& [flag, name] : flags)
        if (targets & flag) text += (text.empty() ? "" : ", ") + std::string(name);
    return text;
}

uint16_t ParseTargets(const std::string& list) {
    uint16_t targets = 0;
    for (const auto& item : CommaList(list))
        targets = static_cast<uint16_t>(targets | static_cast<uint16_t>(ReadHexNumber(item)));
    return targets;
}

void TFirmwareFinder::ScanFolder(const std::string& folder, std::vector<std::string>& list) const {
    skipped_.clear();
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return;
    const std::string dir = folder.back() == '/' ? folder : folder + "/";
    std::vector<std::string> names;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(fec) && name.find('|') == std::string::npos) names.push_back(name);
    }
    // The directory's own order changes from one file system to the next,
    // and the choice among equal versions depends on it.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        if (!EndsWithNoCase(name, ".hex")) continue;
        // Its header would be read whole, for every description.
        try {
            platform::CheckFileSize(dir + name, hexfile::kMaxFileBytes, hexfile::kFileKind);
        } catch (const platform::EFileRefused& e) {
            skipped_.push_back(std::string(e.what()) + " (skipped)");
            continue;
        }
        list.push_back(dir + name);
    }
    for (const auto& name : names) {
        if (!EndsWithNoCase(name, ".fw")) continue;
        std::vector<std::string> members;
        try {
            FWArchiveAccess().ListMembers(dir + name, members, true);
        } catch (const EFWArchiveError& e) {
            skipped_.push_back(std::string(e.what()) + " (skipped)");
            continue;
        }
        for (const auto& member : members)
            if (member.find('|') == std::string::npos) list.push_back(dir + name + "|" + member);
    }
}

void TFirmwareFinder::ListOwnFirmware(std::vector<std::string>& list) const {
    std::vector<std::string> all;
    ScanFolder(pc_dirs::CompilerDir(), all);
    for (const auto& reference : all) {
        // A member that cannot be taken out is skipped like a damaged archive.
        try {
            if (Describe(reference).starts_with("ZUV")) list.push_back(reference);
        } catch (const EFWArchiveError& e) {
            skipped_.push_back(std::string(e.what()) + " (skipped)");
        }
    }
}

TFirmwareInfo TFirmwareFinder::ReadFirmwareInfo(const std::string& reference) const {
    TFirmwareInfo info;
    const THexCommentInfo header = ReadHeader(reference);
    if (header.HasKey("FIRMWARE_TYPES")) {
        info.IsOwn = true;
        info.Targets = ParseTargets(header.KeyValue("TARGET_TYPES"));
        info.Revisions = header.KeyValue("FIRMWARE_TYPES");
        info.Description = "ZUV " + ModelsText(info.Revisions) + " for " +
                           TargetsText(info.Targets) + " targets v" + VersionSuffix(header);
        info.VersionText = AfterX(header.KeyValue("FIRMWARE_MAJOR")) + "." +
                           AfterX(header.KeyValue("FIRMWARE_MINOR"));
    } else if (const TLegacyImage* image = LegacyImageOf(reference)) {
        info.IsOwn = image->own;
        info.LegacyImage = true;
        info.Targets = image->targets;
        info.Revisions = image->revisions;
        if (image->own) {
            info.Description = image->description + VersionSuffix(header);
            info.VersionText = AfterX(header.KeyValue("FIRMWARE_MAJOR")) + "." +
                               AfterX(header.KeyValue("FIRMWARE_MINOR"));
        } else {
            info.Description = image->description;
            info.VersionText = "MPL";
        }
    }
    return info;
}

std::string TFirmwareFinder::Describe(const std::string& reference) const {
    return ReadFirmwareInfo(reference).Description;
}

void TFirmwareFinder::DescribeAll(const std::vector<std::string>& list,
                                  std::vector<std::string>& out) const {
    out.clear();
    for (const auto& reference : list) out.push_back(Describe(reference));
}

void TFirmwareFinder::ListCompatible(uint8_t revision, uint16_t mask,
                                     std::vector<std::string>& list) const {
    std::vector<std::string> own;
    ListOwnFirmware(own);
    for (const auto& reference : own) {
        const TFirmwareInfo info = ReadFirmwareInfo(reference);
        if (info.IsOwn && (info.Targets & mask) == info.Targets &&
            RevisionInList(info.Revisions, revision))
            list.push_back(reference);
    }
}

std::string TFirmwareFinder::FindNewest(uint8_t revision, uint16_t mask) const {
    std::vector<std::string> candidates;
    ListCompatible(revision, mask, candidates);
    TVersion best;
    std::string newest;
    for (const auto& reference : candidates) {
        const TVersion v = ParseVersion(ReadFirmwareInfo(reference).VersionText);
        if (v > best) {
            best = v;
            newest = reference;
        }
    }
    return newest;
}

void TFirmwareFinder::LatestPerTarget(uint8_t revision, std::vector<std::string>& list) const {
    std::vector<std::string> candidates;
    ListCompatible(revision, 0xFFFF, candidates);
    std::array<TFirmwareEntry, 16> slots;
    for (int i = 0; i < 16; ++i) slots[i].Id = i;
    for (const auto& reference : candidates) {
        const TFirmwareInfo info = ReadFirmwareInfo(reference);
        const TVersion v = ParseVersion(info.VersionText);
        for (int bit = 0; bit < 16; ++bit) {
            if (!(info.Targets & (1u << bit))) continue;
            TFirmwareEntry& slot = slots[bit];
            if (slot.Found && !(v > TVersion{slot.Major, slot.Minor})) continue;
            slot.Description = info.Description;
            slot.FileName = reference;
            slot.Major = v.major;
            slot.Minor = v.minor;
            slot.Found = true;
            break;
        }
    }
    list.clear();
    for (const auto& slot : slots)
        if (slot.Found && std::find(list.begin(), list.end(), slot.FileName) == list.end())
            list.push_back(slot.FileName);
}

bool TFirmwareFinder::IsCompatible(const std::string& reference, uint8_t revision, bool exact,
                                   uint16_t targets) const {
    const TFirmwareInfo info = ReadFirmwareInfo(reference);
    if (!info.IsOwn || info.LegacyImage) return LegacyFileMatches(revision, reference, exact);
    return RevisionInList(info.Revisions, revision) && (info.Targets & targets) == info.Targets;
}

bool TFirmwareFinder::IsOlderThanNewest(uint8_t revision, uint16_t mask,
                                        const std::string& versionText) const {
    const std::string newest = FindNewest(revision, mask);
    if (newest.empty()) return false;
    const THexCommentInfo header = ReadHeader(newest);
    const TVersion available{ReadHexNumber(header.KeyValue("FIRMWARE_MAJOR")),
                             ReadHexNumber(header.KeyValue("FIRMWARE_MINOR"))};
    return available > ParseVersion(versionText);
}

bool TFirmwareFinder::MplabFirmwarePresent() const { return !MplabFirmwarePath(0).empty(); }

TFirmwareFinder& FirmwareFinder() {
    static TFirmwareFinder finder;
    return finder;
}

}  // namespace icd
