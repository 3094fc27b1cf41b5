/*
 * Forms Windows paths purely as text, without asking the file system. join_path glues its parts
 * together and hands them to clean_path, which sets the volume prefix aside, resolves the
 * remaining parts on a stack and puts both together again.
 */
#include "path_join.hpp"

#include <cctype>
#include <vector>

namespace installer {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Length of a leading "C:" or "\\server\share" prefix, 0 when there is none.
std::size_t volume_length(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) return 2;
  // Five characters is the shortest UNC prefix, as in "\\a\b".
  if (path.size() >= 5 && is_separator(path[0]) && is_separator(path[1]) && !is_separator(path[2])) {
    std::size_t host_end = 2;
    while (host_end < path.size() && !is_separator(path[host_end])) ++host_end;
    // A host without a share is no volume: "\\server\" gives 0.
    if (host_end + 1 >= path.size() || is_separator(path[host_end + 1])) return 0;
    std::size_t share_end = host_end + 1;
    while (share_end < path.size() && !is_separator(path[share_end])) ++share_end;
    return share_end;
  }
  return 0;
}

std::vector<std::string_view> split_parts(std::string_view rest) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // i runs one past the end so that a last part with no separator after it is also taken.
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || is_separator(rest[i])) {
      if (i > start) parts.push_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

std::string clean_path(std::string_view path) {
  const std::size_t volume_end = volume_length(path);
  std::string volume(path.substr(0, volume_end));
  for (char& c : volume)
    if (c == '/') c = '\\';
  const std::string_view rest = path.substr(volume_end);
  // "C:\a" is rooted, while "C:a" is not and stays relative to the drive's current folder.
  const bool rooted = !rest.empty() && is_separator(rest.front());

  std::vector<std::string_view> kept;
  for (std::string_view part : split_parts(rest)) {
    if (part == ".") continue;
    if (part == "..") {
      // A ".." that finds nothing to remove is kept only in a relative path: "a\..\..\b" becomes
      // "..\b", but "\a\..\..\b" becomes "\b".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
        continue;
      }
      if (rooted) continue;  // nothing lies above the root
    }
    kept.push_back(part);
  }

  std::string result = volume;
  if (rooted) result += '\\';
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) result += '\\';
    result += kept[i];
  }
  if (result.empty()) result = ".";
  return result;
}

std::string join_path(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '\\';
    joined += part;
  }
  // clean_path would turn the empty text into ".".
  if (joined.empty()) return joined;
  return clean_path(joined);
}

}  // namespace installer
