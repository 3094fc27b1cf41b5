/*
 * Reads the UTF-16 command line instead of the arguments of `main`, so characters outside the ANSI
 * code page survive.
 */
#include "wide_args.hpp"

#include <windows.h>
#include <shellapi.h>

#include "winargs/wide_text.hpp"

std::vector<std::string> wide_arguments() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> result;
  for (int i = 0; i < count; ++i) result.push_back(winargs::to_utf8(arguments[i]));
  LocalFree(arguments);
  return result;
}
