// Stands in for powershell.exe: writes the arguments it received, each followed by a NUL
// byte, to the next free file call-1, call-2, ... of the folder in LUMO_RECORD_DIR.
#include <windows.h>

#include <string>

#include "wide_args.hpp"
#include "win32/win32_system.hpp"
#include "winargs/wide_text.hpp"

int main() {
  const std::string folder = installer::environment_value("LUMO_RECORD_DIR");
  if (folder.empty()) return 2;
  std::string record;
  const std::vector<std::string> arguments = wide_arguments();
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    record += arguments[i];
    record += '\0';
  }
  for (int n = 1; n < 1000; ++n) {
    const std::wstring path = winargs::to_wide(folder + "\\call-" + std::to_string(n));
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    DWORD written = 0;
    WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    CloseHandle(file);
    return 0;
  }
  return 3;
}
