// The help front end. The compiler's help lies in the compiler folder under
// a base name: an HTML help (the pages of "<name>.chm" unpacked into a folder
// of that name, as there is no HTML Help control here) shown by the help
// viewer with its anchors kept, else the classic help file "<name>.hlp".
#pragma once

#include <cstdint>
#include <string>

namespace qelhelp {

// What opens help pages: the desktop's browser in the GUI programs, a
// recorder in tests. Stands in for the HTML Help control.
class THelpViewer {
 public:
    virtual ~THelpViewer() = default;
    // Opens a file URL, possibly with an anchor; false when it could not.
    virtual bool OpenUrl(const std::string& url) = 0;
};

// Installs viewer (not owned); nullptr removes it.
void SetHelpViewer(THelpViewer* viewer);

// Takes the viewer in force as the HTML Help control; without one, help
// works in the classic mode.
void LoadHtmlHelp();
void SetHelpFile(const std::string& name);
void ShowHelpContents();
void ShowHelpIndex();
void ShowHelpTopic(const std::string& name);
// Callers pass the message number plus 1000.
void ShowMessageHelp(uint16_t number);

bool HtmlMode();
const std::string& ChmPath();
// The application's help file (the .chm folder or the .hlp file).
const std::string& HelpFile();

}  // namespace qelhelp
