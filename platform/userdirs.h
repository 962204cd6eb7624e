// Per-user folders: settings ($XDG_CONFIG_HOME/qel), state such as traces and
// the files that once lived at fixed drive-root paths ($XDG_STATE_HOME/qel),
// and run-time files such as locks and sockets ($XDG_RUNTIME_DIR/qel).
// Each is created on first use; the answer is never cached, so tests can
// point the environment elsewhere.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

std::filesystem::path HomeDir();
std::filesystem::path UserConfigDir();
std::filesystem::path UserStateDir();
std::filesystem::path UserRuntimeDir();
// Whether file lies in a user's state folder: this user's (UserStateDir,
// not made for the question), or the usual one of any user
// (~/.local/state/qel), whose files are his alone.
bool InUserStateDir(const std::filesystem::path& file);
// Whether file lies in this user's own state folder (UserStateDir, not made
// for the question).
bool InOwnStateDir(const std::filesystem::path& file);
// Whether file lies in another user's state folder: a list that users share
// (the settings file of a team's install) names it, but it is his alone.
bool InOthersStateDir(const std::filesystem::path& file);
// file as its user names it: below his home, "~/" and the rest.
std::string ShownFromHome(const std::filesystem::path& file);
// XDG data folder (desktop entries, mime types): $XDG_DATA_HOME or ~/.local/share.
std::filesystem::path UserDataHome();
// XDG config folder itself (mimeapps.list): $XDG_CONFIG_HOME or ~/.config.
std::filesystem::path UserConfigHome();

// Full path of the running executable (of the process that loaded a library).
std::filesystem::path ExecutablePath();

}  // namespace platform
