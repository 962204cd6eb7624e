// The wizard template file QEL.HT in the compiler folder: named sections of
// text lines, each line kept or dropped for a device by the condition
// markers it carries. A section starts at a line whose first word is "//!"
// and the section's key, and ends before the next line that starts with
// "//!". Markers (each two backslashes and a tag, honoured once per line,
// removed from the line kept):
//   \\18 \\!18        the device is (is not) a PIC18
//   \\ECAN \\!ECAN    the CAN module kind is above 1 (below 2)
//   \\>NN \\<NN       NN (one or two digits) is below (above) the A/D byte
//   \\(a,b) \\!(a,b)  the device ID is (is not) one of the decimal list
#pragma once

#include <string>
#include <vector>

#include "common/devicerecord.h"

namespace wizards {

// Appends the kept lines of section key (cut at its first blank) to list.
// Throws EWizardFileError when QEL.HT cannot be read or a marker of the
// section is damaged (the message names the file, the line and the marker).
void read_template_section(const pc_chipr::TDeviceRecord& record, std::vector<std::string>& list,
                           const std::string& key);
// The same over the file's lines; fileName only names the file in errors.
void ReadTemplateSection(const pc_chipr::TDeviceRecord& record,
                         const std::vector<std::string>& fileLines, std::vector<std::string>& list,
                         const std::string& key, const std::string& fileName = "QEL.HT");

// Clears list and fills it with the device's A/D converter lines: the
// clock variant's section, the channel variant's, then "ADCS"; nothing for
// a device without an A/D converter.
void add_adc_template_lines(const pc_chipr::TDeviceRecord& record, std::vector<std::string>& list);

// Item n (from 0) of a "|"-separated list; empty past its end.
std::string bar_list_item(int n, const std::string& text);
// The text before the first blank, or the whole text.
std::string first_word(const std::string& text);
// Whether the record's device ID is one of the comma-separated decimal
// numbers; throws EWizardFileError for an entry that is no number.
bool device_in_list(const std::string& list, const pc_chipr::TDeviceRecord& record);

}  // namespace wizards
