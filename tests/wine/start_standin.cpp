// Stands in for the start program: Wine's start.exe quotes the command it launches anew,
// where Windows hands the command text on unchanged. This one skips its own name and the
// window title and starts the rest of its command line exactly as it came, without waiting.
// The command line it got goes to start-call in LUMO_RECORD_DIR, for the test's report.
#include <windows.h>

#include <string>

#include "win32/win32_system.hpp"
#include "winargs/wide_text.hpp"

namespace {

// Index just past the argument that starts at `at`, read by the rules of CommandLineToArgvW
// (Wine's cmd hands the empty title on as "\"\"").
std::size_t skip_argument(const std::wstring& line, std::size_t at) {
  bool quoted = false;
  std::size_t backslashes = 0;
  for (; at < line.size(); ++at) {
    const wchar_t c = line[at];
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"' && backslashes % 2 == 0)
      quoted = !quoted;
    else if ((c == L' ' || c == L'\t') && !quoted)
      break;
    backslashes = 0;
  }
  return at;
}

std::size_t skip_blanks(const std::wstring& line, std::size_t at) {
  while (at < line.size() && (line[at] == L' ' || line[at] == L'\t')) ++at;
  return at;
}

void record(const std::wstring& line) {
  const std::string folder = installer::environment_value("LUMO_RECORD_DIR");
  if (!folder.empty()) installer::write_whole_file(folder + "\\start-call", winargs::to_utf8(line), 0644);
}

}  // namespace

int main() {
  const std::wstring line = GetCommandLineW();
  record(line);
  std::size_t at = skip_blanks(line, skip_argument(line, 0));                                 // own name
  if (at < line.size() && line[at] == L'"') at = skip_blanks(line, skip_argument(line, at));  // title
  std::wstring command = line.substr(at);
  if (command.empty()) return 1;

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(
          nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr, &startup, &process))
    return 2;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
