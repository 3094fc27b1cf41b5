/*
 * Answers the install sequence's requests by passing them on to the free Win32 functions, and
 * keeps no state between calls. Only the embedded program is handled here, copied from the bytes
 * between two symbols linked into the setup program.
 */
#include "win32_platform.hpp"

#include "../names.hpp"
#include "win32_system.hpp"

// The host executable, put into the setup program at build time (see installer/CMakeLists.txt).
extern "C" const char lumo_app_exe_begin[];
// Marks the position just past the last byte, so the two addresses form a half-open range.
extern "C" const char lumo_app_exe_end[];

namespace installer {

std::string Win32Platform::environment(const std::string& name) { return environment_value(name); }

std::string Win32Platform::shell_folder(ShellFolder folder) { return shell_folder_path(folder); }

bool Win32Platform::create_folders(const std::string& path, unsigned /*permissions: none for folders*/) {
  return create_folder_tree(path);
}

bool Win32Platform::write_file(const std::string& path, std::string_view bytes, unsigned permissions) {
  return write_whole_file(path, bytes, permissions);
}

std::optional<std::string> Win32Platform::read_embedded(const std::string& name) {
  if (name != embedded_app_name) return std::nullopt;
  return std::string(lumo_app_exe_begin, lumo_app_exe_end);
}

LaunchResult Win32Platform::launch(const ProgramLaunch& program) { return launch_program(program); }

}  // namespace installer
