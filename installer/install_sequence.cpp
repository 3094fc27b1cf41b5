/*
 * Carries out the installation, leaving every effect on the system to Platform and taking paths,
 * command texts and registry values from the other installer modules. install makes the folder
 * first, then writes the executable and the uninstaller, creates the links and the uninstall
 * entry, and last starts the program and shows the closing message. It stops early when the
 * folder, the embedded program or the executable write fails; the outcomes of launched programs
 * are not looked at.
 */
#include "install_sequence.hpp"

#include "names.hpp"
#include "path_join.hpp"
#include "powershell_text.hpp"
#include "uninstall_entry.hpp"
#include "uninstall_script.hpp"
#include "winargs/powershell.hpp"

namespace installer {
namespace {

void run_and_wait(Platform& platform, std::string program, std::vector<std::string> arguments) {
  ProgramLaunch launch;
  launch.program = std::move(program);
  launch.arguments = std::move(arguments);
  platform.launch(launch);
}

// Needed before the executable is written, since Windows does not let the file of a running
// program be overwritten. taskkill also fails when no copy runs, which is the normal case on a
// first install, so its result is dropped.
void end_running_copies(Platform& platform) {
  run_and_wait(platform, "taskkill", {"/F", "/IM", std::string(executable_file_name)});
}

// Makes one waited reg run for each value, so the values are written one after another, and a
// failed run does not keep the next from being tried.
void write_uninstall_entry(Platform& platform, const std::string& install_folder, const std::string& executable_path,
                           const std::string& uninstaller_path) {
  for (const RegistryValue& value : uninstall_entry_values(install_folder, executable_path, uninstaller_path))
    run_and_wait(platform, "reg", reg_add_arguments(value));
}

void start_installed_program(Platform& platform, const std::string& executable_path,
                             const std::string& install_folder) {
  ProgramLaunch launch;
  launch.program = executable_path;
  // Waiting here would hold back the closing message until the user quits the program.
  launch.wait = false;
  launch.working_folder = install_folder;
  platform.launch(launch);
}

// The folders the shortcut command makes its links in, as the shell reports them, so
// that the uninstaller deletes the very files made (a desktop moved elsewhere, as a
// synced desktop is, included). Where the shell cannot say, the default layout.
std::string desktop_folder(Platform& platform) {
  const std::string reported = platform.shell_folder(ShellFolder::desktop);
  if (!reported.empty()) return reported;
  return join_path({platform.environment("USERPROFILE"), "Desktop"});
}

std::string start_menu_programs_folder(Platform& platform) {
  const std::string reported = platform.shell_folder(ShellFolder::start_menu_programs);
  if (!reported.empty()) return reported;
  return join_path({platform.environment("APPDATA"), "Microsoft", "Windows", "Start Menu", "Programs"});
}

}  // namespace

void ps(Platform& platform, std::string_view command) {
  ProgramLaunch launch;
  launch.program = winargs::powershell_program;
  launch.arguments = winargs::powershell_arguments(command);
  // wait keeps its default of true, so the links are finished before install goes on to the
  // uninstall entry.
  launch.hidden = true;
  platform.launch(launch);
}

std::string install_folder_path(Platform& platform) {
  std::string base = platform.environment("LOCALAPPDATA");
  if (base.empty()) base = platform.environment("USERPROFILE");
  return join_path({base, "Programs", product_name});
}

void install(Platform& platform) {
  const std::string install_folder = install_folder_path(platform);
  if (!platform.create_folders(install_folder, folder_permissions)) {
    ps(platform, folder_error_command());
    return;
  }

  // Read before running copies are ended, so a missing embedded program leaves an earlier
  // installation running and its executable untouched.
  const std::optional<std::string> app = platform.read_embedded(std::string(embedded_app_name));
  if (!app) return;

  const std::string executable_path = join_path({install_folder, executable_file_name});
  end_running_copies(platform);
  if (!platform.write_file(executable_path, *app, executable_permissions)) return;

  const std::string uninstaller_path = join_path({install_folder, uninstaller_file_name});
  // Both link paths are settled now because they are written into the uninstaller's text as fixed
  // strings.
  const std::string desktop_shortcut = join_path({desktop_folder(platform), shortcut_file_name});
  const std::string start_menu_shortcut = join_path({start_menu_programs_folder(platform), shortcut_file_name});
  platform.write_file(uninstaller_path,
                      uninstall_script_text(desktop_shortcut, start_menu_shortcut, install_folder),
                      script_permissions);

  ps(platform, shortcut_command(executable_path, install_folder));
  write_uninstall_entry(platform, install_folder, executable_path, uninstaller_path);
  start_installed_program(platform, executable_path, install_folder);
  ps(platform, success_command(install_folder));
}

}  // namespace installer
