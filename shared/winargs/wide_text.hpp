// UTF-8 <-> UTF-16 for the Win32 calls: the host and the installer keep every text as UTF-8
// and widen it only where Windows asks for UTF-16. Windows only.
#pragma once

#include <string>
#include <string_view>

namespace winargs {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

}  // namespace winargs
