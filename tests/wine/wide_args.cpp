#include "wide_args.hpp"

#include <windows.h>
#include <shellapi.h>

#include "win32/wide_text.hpp"

std::vector<std::string> wide_arguments() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) result.push_back(installer::to_utf8(arguments[i]));
    LocalFree(arguments);
    return result;
}
