// Checks of the Win32 layer that only Windows (or Wine) can run: the command-line quoting
// read back by CommandLineToArgvW in a started copy of this program, folders, whole-file
// writes, exit codes, working folder and environment values. Prints PASS/FAIL lines and,
// once every check has run, the closing line "checked N, failed N"; ends with the number of
// failures as its exit status.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "wide_args.hpp"
#include "win32/win32_system.hpp"
#include "winargs/wide_text.hpp"

namespace {

// Both counters change only in `report`, so a check that bypasses it is missing from the closing
// line.
int checks = 0;
int failures = 0;

// The detail is printed only for a failed check, so callers can pass the value they saw in either
// case.
void report(bool passed, const std::string& name, const std::string& detail = "") {
  const bool show = !passed && !detail.empty();
  std::printf("%s %s%s%s\n", passed ? "PASS" : "FAIL", name.c_str(), show ? ": " : "", show ? detail.c_str() : "");
  ++checks;
  if (!passed) ++failures;
}

// Binary mode keeps line feeds and NUL bytes as they were written. A file that cannot be opened
// reads as empty text.
std::string read_file(const std::string& path) {
  std::ifstream file(winargs::to_wide(path).c_str(), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Child side: "child OUT ARGS..." writes ARGS to OUT; "exit N" ends with N; "cwd OUT" writes
// the working folder to OUT.
int run_child(const std::vector<std::string>& arguments) {
  // Index 2 exists because `main` calls this only with three or more arguments.
  if (arguments[1] == "exit") return std::atoi(arguments[2].c_str());
  std::string content;
  if (arguments[1] == "cwd") {
    wchar_t folder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, folder);
    content = winargs::to_utf8(folder);
  } else {
    // The NUL after each argument keeps boundaries and empty arguments visible: `a` and an empty
    // one give a, NUL, NUL. An argument cannot hold a NUL itself.
    for (std::size_t i = 3; i < arguments.size(); ++i) content += arguments[i] + '\0';
  }
  installer::write_whole_file(arguments[2], content, 0644);
  return 0;
}

// Passing a null module asks for the running executable, so the children are started from this
// same program by its full path.
std::string self_path() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return winargs::to_utf8(path);
}

// Sends awkward arguments to a child and compares the bytes it stored with the list sent, so the
// quoting done by the launch and the splitting done by the child have to agree.
void check_quoting_round_trip(const std::string& work) {
  const std::vector<std::string> tricky = {
      "plain",
      "with blanks",
      "",
      "trailing backslash\\",
      "C:\\Program Files\\Lumo\\",
      "two\\\\",
      "say \"hi\"",
      "\\\"backslash quote",
      "ends in quote\"",
      "tab\tand\nline",
      "O'Neil & 50% (x) ^ !",
      "\xd9\x85\xd8\xb3\xdb\x8c\xd8\xb1 \xd9\x86\xd8\xb5\xd8\xa8:",  // Persian, as the messages are
      "-Command",
  };
  const std::string out = work + "\\round-trip.bin";
  installer::ProgramLaunch launch;
  launch.program = self_path();
  launch.arguments = {"child", out};
  launch.arguments.insert(launch.arguments.end(), tricky.begin(), tricky.end());
  const installer::LaunchResult result = installer::launch_program(launch);
  std::string expected;
  for (const std::string& item : tricky) expected += item + '\0';
  const std::string received = read_file(out);
  // A NUL would end the text early when `report` prints it, so the detail shows `|` instead.
  std::string shown = received;
  for (char& c : shown)
    if (c == '\0') c = '|';
  report(result.started && result.exit_code == 0 && received == expected, "quoting round trip", shown);
}

void check_exit_code_and_folder(const std::string& work) {
  installer::ProgramLaunch launch;
  launch.program = self_path();
  launch.arguments = {"exit", "7"};
  installer::LaunchResult result = installer::launch_program(launch);
  report(result.started && result.exit_code == 7, "exit status is passed back", std::to_string(result.exit_code));

  // The work path must be absolute and without a closing backslash: the child starts in this
  // folder, would resolve a relative output path from there, and reports the full folder name,
  // which is compared as text.
  const std::string folder = work + "\\start here & 50%";
  installer::create_folder_tree(folder);
  launch.arguments = {"cwd", work + "\\cwd.txt"};
  launch.working_folder = folder;
  result = installer::launch_program(launch);
  const std::string seen = read_file(work + "\\cwd.txt");
  report(result.started && seen == folder, "working folder is set", seen);

  // A program that cannot be started is told apart by `started`, so the exit code is not looked at
  // here.
  installer::ProgramLaunch missing;
  missing.program = "no-such-program-anywhere";
  report(!installer::launch_program(missing).started, "missing program does not start");

  installer::ProgramLaunch by_name;
  by_name.program = "cmd";
  by_name.arguments = {"/c", "exit 3"};
  result = installer::launch_program(by_name);
  report(result.started && result.exit_code == 3, "bare name is found through PATH", std::to_string(result.exit_code));
}

// The first call has to make three levels, `a b`, `c'd` and `e`; the second finds them all there
// and must still succeed.
void check_folders(const std::string& work) {
  const std::string nested = work + "\\a b\\c'd\\e";
  report(installer::create_folder_tree(nested), "nested folders are made");
  report(installer::create_folder_tree(nested), "an existing folder is no failure");
  // The file must be in place before the next two calls, since it takes the name they need for a
  // folder.
  installer::write_whole_file(work + "\\plain file", "x", 0644);
  report(!installer::create_folder_tree(work + "\\plain file"), "a file in the way fails");
  report(!installer::create_folder_tree(work + "\\plain file\\below"), "a file as parent fails");
}

void check_files(const std::string& work) {
  const std::string path = work + "\\whole.bin";
  // 3 MiB go first and 11 bytes after, so any rest of the longer content left behind would show in
  // the comparison.
  const std::string long_content(3u << 20, 'L');
  const bool first = installer::write_whole_file(path, long_content, 0755);
  // The length 11 counts five letters, the NUL and five more; without it the string would end at
  // `short`.
  const bool second = installer::write_whole_file(path, std::string("short\0bytes", 11), 0755);
  report(first && second && read_file(path) == std::string("short\0bytes", 11), "a write replaces the whole file");
  // If the attributes cannot be read, the call returns a value with all bits set, so the check
  // fails then too.
  const DWORD attributes = GetFileAttributesW(winargs::to_wide(path).c_str());
  report(!(attributes & FILE_ATTRIBUTE_READONLY), "the written file is not read-only");

  // A file held open without sharing, as by a running program that was not ended.
  HANDLE held = CreateFileW(
      winargs::to_wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Share mode 0 refuses other opens while the handle lives, so the write has to be tried before
  // it is closed. Testing the handle keeps a failed open from counting as a pass.
  report(held != INVALID_HANDLE_VALUE && !installer::write_whole_file(path, "new", 0755),
         "a file in use cannot be replaced");
  CloseHandle(held);
}

// Sets the value through the wide Windows call and reads it back through the installer's function,
// so the non-ASCII letters have to survive the way from UTF-16 to UTF-8.
void check_environment() {
  const std::string value = "C:\\Users\\\xd9\x85\xd9\x86 & 50%";
  SetEnvironmentVariableW(L"LUMO_CHECK_VALUE", winargs::to_wide(value).c_str());
  report(installer::environment_value("LUMO_CHECK_VALUE") == value, "environment value in UTF-8");
  // A null value removes the variable instead of setting it to empty text.
  SetEnvironmentVariableW(L"LUMO_CHECK_VALUE", nullptr);
  report(installer::environment_value("LUMO_CHECK_VALUE").empty(), "unset variable is empty");
}

}  // namespace

int main() {
  const std::vector<std::string> arguments = wide_arguments();
  // The same program plays both sides: `check WORK` runs the checks, and any other first word with
  // at least one more argument makes it a child.
  if (arguments.size() >= 3 && arguments[1] != "check") return run_child(arguments);
  // 100 is above the number of checks, so wrong usage cannot be mistaken for a count of failures.
  if (arguments.size() != 3) return 100;
  const std::string work = arguments[2];
  // Made first because the checks put their files and folders below it.
  installer::create_folder_tree(work);
  check_quoting_round_trip(work);
  check_exit_code_and_folder(work);
  check_folders(work);
  check_files(work);
  check_environment();
  std::printf("checked %d, failed %d\n", checks, failures);
  return failures;
}
