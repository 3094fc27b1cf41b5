// Starting external programs on Windows.
#include <windows.h>

#include "program_search.hpp"
#include "win32_system.hpp"
#include "winargs/command_line.hpp"
#include "winargs/wide_text.hpp"

namespace installer {
using winargs::to_wide;

namespace {

// The null device, inheritable, for the started program's standard handles.
class NullDevice {
 public:
  NullDevice() {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    handle_ = CreateFileW(L"NUL",
                          GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE,
                          &inheritable,
                          OPEN_EXISTING,
                          0,
                          nullptr);
  }
  ~NullDevice() {
    // The handle stays INVALID_HANDLE_VALUE when NUL could not be opened, and then there is
    // nothing to close.
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  NullDevice(const NullDevice&) = delete;
  NullDevice& operator=(const NullDevice&) = delete;
  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

LaunchResult launch_program(const ProgramLaunch& program) {
  const std::wstring wide_program = to_wide(program.program);
  const std::optional<std::wstring> found = find_program(wide_program);
  if (!found) return {};

  // The line begins with the program as the caller named it, while CreateProcessW gets the path
  // that was found. It is kept in a string of its own because CreateProcessW may write into that
  // buffer.
  std::wstring line = to_wide(winargs::command_line(program.program, program.arguments));
  const std::wstring folder = to_wide(program.working_folder);
  NullDevice null_device;

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  DWORD flags = 0;
  BOOL inherit = FALSE;
  // The child can use these handles only if it inherits them, so both settings are switched on
  // together. Without a null device the program is still started, with neither.
  if (null_device.handle() != INVALID_HANDLE_VALUE) {
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = null_device.handle();
    inherit = TRUE;
  }
  if (program.hidden) {
    startup.dwFlags |= STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    flags |= CREATE_NO_WINDOW;
  }

  PROCESS_INFORMATION process{};
  if (!CreateProcessW(found->c_str(),
                      line.data(),
                      nullptr,
                      nullptr,
                      inherit,
                      flags,
                      nullptr,
                      folder.empty() ? nullptr : folder.c_str(),
                      &startup,
                      &process))
    return {};
  CloseHandle(process.hThread);

  // Without a wait the exit code stays 0 and says nothing about how the program ended. With one,
  // the unsigned code is turned into a signed one, so 0xC0000005 comes out as -1073741819.
  LaunchResult result{true, 0};
  if (program.wait) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 1;
    if (GetExitCodeProcess(process.hProcess, &exit_code))
      result.exit_code = static_cast<int>(exit_code);
    else
      result.exit_code = -1;
  }
  // Closing the handle does not end the process, so a program that is not waited for runs on.
  CloseHandle(process.hProcess);
  return result;
}

}  // namespace installer
