// The ICD firmware images shipped in the compiler folder, loose (*.hex) or
// in firmware archives (*.fw): which are the maker's, a line describing
// each, and the ones that suit an ICD revision (all of them, the newest per
// target family, the newest overall).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace icd {

// Target-type flags of TARGET_TYPES.
constexpr uint16_t ttPic16 = 1, ttPic18 = 2, ttDspic = 4;

struct TFirmwareInfo {
    bool IsOwn = false;
    std::string VersionText;  // "02.1A": major and minor as written
    std::string Description;
    uint16_t Targets = 0;
    std::string Revisions;  // comma-separated ICD revisions
    bool LegacyImage = false;
};

// One slot of LatestPerTarget.
struct TFirmwareEntry {
    std::string Description;
    std::string FileName;  // a firmware reference
    int32_t Major = 0;
    int32_t Minor = 0;
    int32_t Id = 0;  // slot number
    bool Found = false;
};

// Whether a comma-separated list of ICD revisions holds revision (a value
// that is no hex number matches none).
bool RevisionInList(const std::string& list, uint8_t revision);
// "Tavi or Umbo-40": the models of a FIRMWARE_TYPES list, in list order.
std::string ModelsText(const std::string& types);
// "PIC16, PIC18, DSPIC" for the flags set.
std::string TargetsText(uint16_t targets);
// The OR of a comma-separated list of flags; a value that is no hex number
// sets them all.
uint16_t ParseTargets(const std::string& list);

class TFirmwareFinder {
 public:
    // Appends folder + name for each *.hex file, then folder + archive +
    // "|" + member for each .HEX member of each *.fw archive; files by name,
    // members in archive order. Names holding "|" cannot be told apart in a
    // reference and are left out. An archive that cannot be read, or a
    // *.hex file larger than a HEX file can be, adds nothing: it is skipped,
    // and SkippedArchives says so.
    void ScanFolder(const std::string& folder, std::vector<std::string>& list) const;
    // One line for each file the last scan skipped, naming it and why.
    const std::vector<std::string>& SkippedArchives() const { return skipped_; }
    // The maker's images in the compiler folder.
    void ListOwnFirmware(std::vector<std::string>& list) const;
    TFirmwareInfo ReadFirmwareInfo(const std::string& reference) const;
    // "ZUV <models> for <targets> targets vMM.mm", a legacy image's text, or
    // empty for anything else.
    std::string Describe(const std::string& reference) const;
    void DescribeAll(const std::vector<std::string>& list, std::vector<std::string>& out) const;
    // The maker's images whose targets lie inside mask and whose revision
    // list holds revision.
    void ListCompatible(uint8_t revision, uint16_t mask, std::vector<std::string>& list) const;
    // The compatible image of the highest version (the first of equals);
    // empty when none is above 0.0.
    std::string FindNewest(uint8_t revision, uint16_t mask) const;
    // The newest compatible image per target-type flag, lowest flag first;
    // an image fills only the lowest slot where it wins.
    void LatestPerTarget(uint8_t revision, std::vector<std::string>& list) const;
    bool IsCompatible(const std::string& reference, uint8_t revision, bool exact,
                      uint16_t targets) const;
    // Whether the newest compatible image is newer than the ICD's firmware
    // version "M.m" (both hexadecimal).
    bool IsOlderThanNewest(uint8_t revision, uint16_t mask, const std::string& versionText) const;
    bool MplabFirmwarePresent() const;

 private:
    // A half-downloaded archive must not hide the good ones beside it.
    mutable std::vector<std::string> skipped_;
};

// The program's one finder.
TFirmwareFinder& FirmwareFinder();

}  // namespace icd
