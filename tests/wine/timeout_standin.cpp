// Stands in for timeout.exe, which Wine lacks: "/t N" waits N seconds.
#include <windows.h>

#include <cstdlib>

#include "wide_args.hpp"

int main() {
  const std::vector<std::string> arguments = wide_arguments();
  for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "/t" || arguments[i] == "/T") {
      Sleep(static_cast<DWORD>(std::atoi(arguments[i + 1].c_str())) * 1000);
      return 0;
    }
  }
  return 1;
}
