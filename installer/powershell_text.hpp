// The command texts the Installer hands to PowerShell.
#pragma once

#include <string>
#include <string_view>

namespace installer {

// Creates the desktop and Start-menu shell links to the installed executable.
std::string shortcut_command(std::string_view executable_path, std::string_view install_folder);

// The six-line success text, lines joined by LF, install folder inserted unchanged.
std::string success_message(std::string_view install_folder);

// Shows the success message in a WPF message box titled with the setup title.
std::string success_command(std::string_view install_folder);

// Shows the untitled message box telling that the install folder could not be made.
std::string folder_error_command();

}  // namespace installer
