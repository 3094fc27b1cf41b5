// Win32 calls behind the Installer's platform, as free functions so that test programs
// can use them without the embedded executable.
#pragma once

#include <string>
#include <string_view>

#include "../platform.hpp"

namespace installer {

std::string environment_value(const std::string& name);
std::string shell_folder_path(ShellFolder folder);
bool create_folder_tree(const std::string& path);
bool write_whole_file(const std::string& path, std::string_view bytes, unsigned permissions);
LaunchResult launch_program(const ProgramLaunch& program);

}  // namespace installer
