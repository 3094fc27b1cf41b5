#include <windows.h>

#include "launch.hpp"
#include "winargs/command_line.hpp"
#include "winargs/wide_text.hpp"

namespace lumo {
void startDetached(const std::string& program, const std::vector<std::string>& args) {
  // Quoted so that the child's usual command-line splitting gives each argument back unchanged.
  std::wstring commandLine = winargs::to_wide(winargs::command_line(program, args));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // A console program (PowerShell) gets no console window; windows it opens
  // itself are shown as usual.
  if (CreateProcessW(
          nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
}
}  // namespace lumo
