/*
 * Finds the file behind a bare program name by trying the PATH folders in order, with the PATHEXT
 * extensions when the name has none of its own.
 */
#include "program_search.hpp"

#include <windows.h>

#include <vector>

namespace installer {
namespace {

std::wstring environment_wide(const wchar_t* name) {
  // This first call returns the size with the terminating null, the second the length without it:
  // "abc" gives 4, then 3. A length not below size means the value grew in between, and the result
  // is then empty.
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(length < size ? length : 0);
  return value;
}

std::vector<std::wstring> split_list(const std::wstring& list) {
  std::vector<std::wstring> items;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(L';', start);
    if (end == std::wstring::npos) end = list.size();
    std::wstring item = list.substr(start, end - start);
    if (item.size() >= 2 && item.front() == L'"' && item.back() == L'"') item = item.substr(1, item.size() - 2);
    // Dropping empty items also keeps folder.back() valid in find_program.
    if (!item.empty()) items.push_back(item);
    start = end + 1;
  }
  return items;
}

bool is_file(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool has_extension(const std::wstring& name) {
  const std::size_t dot = name.rfind(L'.');
  return dot != std::wstring::npos && dot + 1 < name.size();
}

}  // namespace

std::optional<std::wstring> find_program(const std::wstring& name) {
  // A name with a separator or colon is already a path and is returned without checking that it
  // exists.
  if (name.find_first_of(L"\\/:") != std::wstring::npos) return name;

  std::vector<std::wstring> extensions{L""};
  if (!has_extension(name)) {
    std::wstring pathext = environment_wide(L"PATHEXT");
    extensions = split_list(pathext.empty() ? L".COM;.EXE;.BAT;.CMD" : pathext);
  }
  for (std::wstring folder : split_list(environment_wide(L"PATH"))) {
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    // Folders come before extensions: an .EXE in an earlier folder wins over a .COM in a later
    // one.
    for (const std::wstring& extension : extensions) {
      const std::wstring candidate = folder + name + extension;
      if (is_file(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace installer
