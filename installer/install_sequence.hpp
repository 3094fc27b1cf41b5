// The install sequence: folder, executable, uninstaller script, shortcuts, uninstall entry,
// start of the installed program and the closing message.
#pragma once

#include <string>
#include <string_view>

#include "platform.hpp"

namespace installer {

// Runs PowerShell hidden on one command text and waits for it. It reports nothing: what
// PowerShell does (missing, failing, the message box closed) changes no later step, so
// no caller has a use for an outcome.
void ps(Platform& platform, std::string_view command);

// The install folder: LOCALAPPDATA (or USERPROFILE itself when that is empty), then
// "Programs", then the product name.
std::string install_folder_path(Platform& platform);

// Runs the whole sequence. Only a failure to create the install folder is reported to
// the user; every other failure either ends the run silently or is ignored.
void install(Platform& platform);

}  // namespace installer
