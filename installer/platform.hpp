// What the install sequence needs from the operating system. The Windows build implements
// it with Win32 calls; tests put a recording stand-in in its place.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

struct ProgramLaunch {
  std::string program;                 // bare name (found through PATH) or full path
  std::vector<std::string> arguments;  // passed separately, UTF-8
  bool hidden = false;                 // no window for the started program
  bool wait = true;                    // wait for the program's end
  std::string working_folder;          // empty: the Installer's own working folder
};

struct LaunchResult {
  bool started = false;
  int exit_code = 0;  // meaningful only when started and waited for
};

// The user's folders that the shell keeps (and the user may move).
enum class ShellFolder { desktop, start_menu_programs };

class Platform {
 public:
  virtual ~Platform() = default;

  // Value of an environment variable; unset and empty both give "".
  virtual std::string environment(const std::string& name) = 0;

  // Where the shell has the user's folder now; "" when it cannot say.
  virtual std::string shell_folder(ShellFolder folder) = 0;

  // Creates the folder and every missing parent; an existing folder is no failure.
  virtual bool create_folders(const std::string& path, unsigned permissions) = 0;

  // Creates the file or replaces its whole content.
  virtual bool write_file(const std::string& path, std::string_view bytes, unsigned permissions) = 0;

  // The whole content of a file embedded into the program at build time.
  virtual std::optional<std::string> read_embedded(const std::string& name) = 0;

  // Starts a program with standard input, output and error on the null device.
  virtual LaunchResult launch(const ProgramLaunch& program) = 0;
};

}  // namespace installer
