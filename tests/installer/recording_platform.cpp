/*
 * Answers the installer's platform calls from maps and sets that a test fills beforehand. Creating
 * folders, writing, reading embedded data and launching each add a line to one shared list before
 * the outcome is decided, so failed attempts appear in order too. Looking up a variable or shell
 * folder leaves no line.
 */
#include "recording_platform.hpp"

#include <cstdio>

namespace installer_test {
namespace {

// Pads to four octal digits, so a mode of 0644 is recorded as `0644`.
std::string octal(unsigned permissions) {
  char text[16];
  std::snprintf(text, sizeof text, "%04o", permissions);
  return text;
}

}  // namespace

// Arguments are joined without quoting, so a test that needs their exact boundaries compares
// `launches` instead.
std::string describe_launch(const installer::ProgramLaunch& program) {
  std::string text = "run " + program.program + " [";
  for (std::size_t i = 0; i < program.arguments.size(); ++i) {
    if (i > 0) text += '|';
    text += program.arguments[i];
  }
  text += program.wait ? "] wait" : "] no-wait";
  text += program.hidden ? " hidden" : " shown";
  text += " in=" + program.working_folder;
  return text;
}

std::string RecordingPlatform::environment(const std::string& name) {
  const auto found = variables.find(name);
  return found == variables.end() ? std::string() : found->second;
}

std::string RecordingPlatform::shell_folder(installer::ShellFolder folder) {
  const auto found = shell_folders.find(folder);
  return found == shell_folders.end() ? std::string() : found->second;
}

bool RecordingPlatform::create_folders(const std::string& path, unsigned permissions) {
  calls.push_back("create folders " + path + " " + octal(permissions));
  return !failing_folders.count(path);
}

bool RecordingPlatform::write_file(const std::string& path, std::string_view bytes, unsigned permissions) {
  calls.push_back("write " + path + " " + octal(permissions));
  // A scripted failure returns before the bytes are stored, so content from an earlier write to
  // this path stays.
  if (failing_writes.count(path)) return false;
  written_files[path] = std::string(bytes);
  return true;
}

std::optional<std::string> RecordingPlatform::read_embedded(const std::string& name) {
  calls.push_back("read embedded " + name);
  return embedded_app;
}

installer::LaunchResult RecordingPlatform::launch(const installer::ProgramLaunch& program) {
  calls.push_back(describe_launch(program));
  launches.push_back(program);
  const auto scripted = launch_results.find(program.program);
  if (scripted != launch_results.end()) return scripted->second;
  return {true, 0};
}

}  // namespace installer_test
