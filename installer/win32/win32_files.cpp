// Folders, files and environment variables of the Win32 platform.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>

#include "win32_system.hpp"
#include "winargs/wide_text.hpp"

namespace installer {
using winargs::to_utf8;
using winargs::to_wide;

namespace {

// False for a missing path as well as for a file, so create_folder_chain needs exists() to tell
// the two apart.
bool is_folder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Creates the parents first; a path that exists must be a folder. Drive roots and
// UNC shares are never created, only checked.
bool create_folder_chain(const std::wstring& path) {
  if (is_folder(path)) return true;
  if (exists(path)) return false;

  // For C:\A\B on a drive without C:\A, the call for C:\A finds the parent "C:", skips it and
  // creates C:\A; then this call creates B.
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator != std::wstring::npos && separator > 0) {
    std::wstring parent = path.substr(0, separator);
    const bool parent_is_drive = parent.size() == 2 && parent[1] == L':';
    if (!parent_is_drive && !create_folder_chain(parent)) return false;
  }
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  return is_folder(path);  // made meanwhile by someone else
}

}  // namespace

std::string environment_value(const std::string& name) {
  const std::wstring wide_name = to_wide(name);
  for (DWORD size = 256;;) {
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
    if (length == 0) return {};
    // A value that fits gives its length without the terminator, a longer one the size needed with
    // it: 300 characters return 301 for the first buffer, then 300 for the second.
    if (length < size) {
      value.resize(length);
      return to_utf8(value);
    }
    size = length;
  }
}

std::string shell_folder_path(ShellFolder folder) {
  const KNOWNFOLDERID& id = folder == ShellFolder::desktop ? FOLDERID_Desktop : FOLDERID_Programs;
  PWSTR path = nullptr;
  std::string found;
  // The flag gives the path without checking that the folder exists. A failed call leaves the text
  // empty, and the buffer is freed either way.
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path))) found = to_utf8(path);
  CoTaskMemFree(path);
  return found;
}

bool create_folder_tree(const std::string& path) {
  if (path.empty()) return false;
  return create_folder_chain(to_wide(path));
}

bool write_whole_file(const std::string& path, std::string_view bytes, unsigned permissions) {
  const DWORD attributes = (permissions & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
  HANDLE file = CreateFileW(to_wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;

  bool written = true;
  std::size_t offset = 0;
  // Pieces of at most 1 MiB keep each count within a DWORD: 2.5 MiB goes out as 1, 1 and 0.5 MiB.
  // Empty input leaves an empty file; a short write counts as failure and the part already written
  // stays on disk.
  while (written && offset < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - offset, 1u << 20));
    DWORD done = 0;
    written = WriteFile(file, bytes.data() + offset, chunk, &done, nullptr) && done == chunk;
    offset += done;
  }
  const bool closed = CloseHandle(file);
  return written && closed;
}

}  // namespace installer
