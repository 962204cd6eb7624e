// What the Tools, Help and Internet menus start, without a display: the
// utilities the IDE starts itself with their command lines, the web pages
// of the maker's sites, the help topics of the Help menu and the topic the
// identifier at the caret names. The commands that work on the main
// window's state (Tool1 to Tool3, Keyword at cursor, Last Error, Encrypt)
// are members of TQelMainModel (qelmain_tools_model.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The maker's two web sites. The names are reserved for examples, so no
// command reaches a stranger's server until a real site is named here.
inline constexpr const char* kMakerSite = "https://www.zuv.example/";
inline constexpr const char* kLinksSite = "https://www.picweb.example/";

// A program the IDE starts by itself and leaves running.
struct TProgramCommand {
    const char* action;
    const char* caption;
    std::string program;  // full path
    std::vector<std::string> args;
};
// Device Editor, Device Selector, Numeric Converter and Serial Port Monitor.
std::vector<TProgramCommand> ProgramCommands();

struct TWebCommand {
    const char* action;
    const char* caption;
    std::string url;
};
// The Internet submenu's pages, in menu order.
std::vector<TWebCommand> WebCommands();

struct THelpTopicCommand {
    const char* action;
    const char* caption;
    const char* topic;
};
// The Help menu's entries that open one topic of the help file.
const std::vector<THelpTopicCommand>& HelpTopicCommands();

// The help topic of an identifier at the caret: a leading "#" becomes "_",
// and "#use" with the word after it becomes "_USE_" and that word
// ("#use delay" gives "_USE_delay"). Empty stays empty.
std::string KeywordTopic(std::string_view ident);

// Starts program with args and leaves it running; one that cannot be
// started is reported as "Cannot find program: " and its path. False then.
bool StartProgram(const std::string& program, const std::vector<std::string>& args);

// The seed File > Encrypt uses: qel.ini [encrypt] seed, 0 to 255; the
// built-in one when the key is missing or out of range.
int EncryptSeed(const std::string& iniFile);
// Lines longer than this are cut in the enciphered copy.
inline constexpr size_t kEncryptLineLimit = 180;

}  // namespace shell
