// The setup program: no window of its own, no command line, exit status 0 on every path.
#include <windows.h>

#include "../install_sequence.hpp"
#include "win32_platform.hpp"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  try {
    installer::Win32Platform platform;
    installer::install(platform);
  } catch (...) {
    // Out of memory while holding the embedded program: end quietly like any other failure.
  }
  return 0;
}
