// envrun NAME=VALUE... -- PROGRAM ARGS...: sets (or, with an empty value, removes) the
// variables, runs the program, waits for it and ends with its exit status. Wine sets the
// profile variables itself at start-up, so this is how the test chooses them.
#include <windows.h>

#include "wide_args.hpp"
#include "win32/win32_system.hpp"
#include "winargs/wide_text.hpp"

int main() {
  const std::vector<std::string> arguments = wide_arguments();
  std::size_t i = 1;
  for (; i < arguments.size() && arguments[i] != "--"; ++i) {
    const std::size_t equals = arguments[i].find('=');
    if (equals == std::string::npos) return 120;
    const std::wstring name = winargs::to_wide(arguments[i].substr(0, equals));
    const std::wstring value = winargs::to_wide(arguments[i].substr(equals + 1));
    SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
  }
  if (i + 1 >= arguments.size()) return 121;

  installer::ProgramLaunch program;
  program.program = arguments[i + 1];
  program.arguments.assign(arguments.begin() + static_cast<long>(i) + 2, arguments.end());
  const installer::LaunchResult result = installer::launch_program(program);
  return result.started ? result.exit_code : 122;
}
