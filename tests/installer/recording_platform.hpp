// A platform that runs nothing: it records every call in order and answers from a script
// of failures set up by the test.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform.hpp"

namespace installer_test {

class RecordingPlatform final : public installer::Platform {
 public:
  // What the test sets up.
  std::map<std::string, std::string> variables;
  std::map<installer::ShellFolder, std::string> shell_folders;  // missing: the shell cannot say
  std::optional<std::string> embedded_app = std::string("MZ\x90\0host bytes", 15);
  std::set<std::string> failing_folders;
  std::set<std::string> failing_writes;
  std::map<std::string, installer::LaunchResult> launch_results;  // by program; default: started, exit 0

  // What the sequence did, in order, each call as one line of text (see describe_launch).
  std::vector<std::string> calls;
  std::map<std::string, std::string> written_files;  // last bytes written per path
  std::vector<installer::ProgramLaunch> launches;

  std::string environment(const std::string& name) override;
  std::string shell_folder(installer::ShellFolder folder) override;
  bool create_folders(const std::string& path, unsigned permissions) override;
  bool write_file(const std::string& path, std::string_view bytes, unsigned permissions) override;
  std::optional<std::string> read_embedded(const std::string& name) override;
  installer::LaunchResult launch(const installer::ProgramLaunch& program) override;
};

// "run <program> [arg|arg|...] <wait|no-wait> <hidden|shown> in=<folder>"
std::string describe_launch(const installer::ProgramLaunch& program);

}  // namespace installer_test
