// UTF-8 <-> UTF-16 for the Win32 calls; the Installer keeps every text as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace installer {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

}  // namespace installer
