/*
 * Finds the processes that hold the TCP listeners a loopback client could reach on a port. The
 * kernel's socket tables give the inodes of matching listeners, and the descriptor links of each
 * process are then searched for those inodes. The inode is all that joins the two halves. A table
 * or folder that can't be read counts as empty, so a missing result doesn't prove that there is no
 * holder.
 */
#include "proc_sockets.hpp"

#include <dirent.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace lumo::proc {
namespace {
constexpr std::string_view kListenState = "0A";

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    // The last field has no blank after it: npos is cut down to the line's length.
    const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
    out.push_back(line.substr(start, end - start));
    at = end;
  }
  return out;
}

template <typename T>
bool parseNumber(std::string_view text, T& value, int base) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be a number: "12ab" is refused, not read as 12.
  return ec == std::errc() && end == text.data() + text.size();
}

// The kernel prints each 32-bit word of an address as the number the
// network-order bytes make in this machine's order: reading the words back
// the same way gives the bytes in network order on any machine.
bool addressBytes(std::string_view hex, std::vector<unsigned char>& bytes) {
  if (hex.size() != 8 && hex.size() != 32) return false;
  bytes.clear();
  for (std::size_t i = 0; i < hex.size(); i += 8) {
    std::uint32_t word = 0;
    if (!parseNumber(hex.substr(i, 8), word, 16)) return false;
    unsigned char raw[4];
    std::memcpy(raw, &word, sizeof raw);
    bytes.insert(bytes.end(), raw, raw + 4);
  }
  return true;
}

// Wildcard listeners count too, since they also take connections made to 127.0.0.1. A listener on
// ::1 alone does not.
bool reachableFromLoopback(const std::vector<unsigned char>& a) {
  static const std::vector<unsigned char> v4Loopback{127, 0, 0, 1};
  static const std::vector<unsigned char> v4Any(4, 0);
  static const std::vector<unsigned char> v6Any(16, 0);
  static const std::vector<unsigned char> v6MappedLoopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1};
  return a == v4Loopback || a == v4Any || a == v6Any || a == v6MappedLoopback;
}

std::string readWhole(const char* path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool holdsOneOf(pid_t pid, const std::set<std::uint64_t>& inodes) {
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  std::array<char, 64> target{};
  while (!found) {
    const dirent* entry = ::readdir(dir);
    if (!entry) break;
    const std::string link = folder + "/" + entry->d_name;
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    // "." and ".." are not links, so readlink fails on them and they are passed over here.
    if (n <= 0) continue;
    // readlink writes no terminating zero, so the length must come from its result.
    const std::string_view text(target.data(), static_cast<std::size_t>(n));
    constexpr std::string_view prefix = "socket:[";
    if (text.substr(0, prefix.size()) != prefix || text.back() != ']') continue;
    std::uint64_t inode = 0;
    if (parseNumber(text.substr(prefix.size(), text.size() - prefix.size() - 1), inode, 10)) {
      found = inodes.count(inode) != 0;
    }
  }
  ::closedir(dir);
  return found;
}
}  // namespace

std::set<std::uint64_t> loopbackListeners(std::string_view table, unsigned short port) {
  std::set<std::uint64_t> inodes;
  std::vector<unsigned char> bytes;
  std::size_t at = 0;
  while (at < table.size()) {
    std::size_t end = table.find('\n', at);
    if (end == std::string_view::npos) end = table.size();
    const auto f = fields(table.substr(at, end - at));
    at = end + 1;
    // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
    if (f.size() < 10 || f[3] != kListenState) continue;
    const std::size_t colon = f[1].find(':');
    if (colon == std::string_view::npos) continue;
    unsigned localPort = 0;
    std::uint64_t inode = 0;
    // The table prints ports in hexadecimal: 41739 stands there as A30B.
    if (!parseNumber(f[1].substr(colon + 1), localPort, 16) || localPort != port) continue;
    if (!addressBytes(f[1].substr(0, colon), bytes) || !reachableFromLoopback(bytes)) continue;
    if (parseNumber(f[9], inode, 10)) inodes.insert(inode);
  }
  return inodes;
}

std::set<std::uint64_t> loopbackListeners(unsigned short port) {
  auto inodes = loopbackListeners(readWhole("/proc/net/tcp"), port);
  // An IPv6 socket that also takes IPv4 connections is listed only in the second table.
  inodes.merge(loopbackListeners(readWhole("/proc/net/tcp6"), port));
  return inodes;
}

std::vector<pid_t> socketHolders(const std::set<std::uint64_t>& inodes, const std::function<bool(pid_t)>& consider) {
  std::vector<pid_t> holders;
  if (inodes.empty()) return holders;
  DIR* dir = ::opendir("/proc");
  if (!dir) return holders;
  while (const dirent* entry = ::readdir(dir)) {
    pid_t pid = 0;
    // Only the folders named by a number are processes.
    if (!parseNumber(std::string_view(entry->d_name), pid, 10)) continue;
    // Asked before the descriptors are walked, which is the costly part; an empty function lets
    // every process through.
    if (consider && !consider(pid)) continue;
    if (holdsOneOf(pid, inodes)) holders.push_back(pid);
  }
  ::closedir(dir);
  return holders;
}
}  // namespace lumo::proc
