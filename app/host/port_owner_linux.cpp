// Linux: the kernel names each listener's socket, and /proc names the
// processes holding it, their user and their executable.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "host_config.hpp"
#include "port_owner.hpp"
#include "proc_sockets.hpp"

namespace lumo {
namespace {
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Another process of this user. This process itself never counts: it holds
// no listener of its own, only what it may have inherited from whoever
// started it.
bool isThisUsersOtherProcess(pid_t pid) {
  if (pid == ::getpid()) return false;
  struct stat process {};
  return ::stat(("/proc/" + std::to_string(pid)).c_str(), &process) == 0 && process.st_uid == ::geteuid();
}

bool sameContent(const char* a, const char* b) {
  std::ifstream left(a, std::ios::binary);
  std::ifstream right(b, std::ios::binary);
  if (!left || !right) return false;
  std::vector<char> x(64 * 1024);
  std::vector<char> y(x.size());
  for (;;) {
    left.read(x.data(), static_cast<std::streamsize>(x.size()));
    right.read(y.data(), static_cast<std::streamsize>(y.size()));
    if (left.gcount() != right.gcount() || !std::equal(x.begin(), x.begin() + left.gcount(), y.begin())) return false;
    if (left.gcount() == 0) return true;
  }
}

// The process runs this build of the host: this very file, or a file of the
// same content (a copy at another path, or this path after the file was
// replaced while the other copy ran). The kernel still opens a replaced
// file through /proc.
bool runsThisBuild(pid_t pid) {
  const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
  struct stat self {};
  struct stat other {};
  if (::stat("/proc/self/exe", &self) != 0 || ::stat(exe.c_str(), &other) != 0) return false;
  if (sameFile(self, other)) return true;
  return self.st_size == other.st_size && sameContent("/proc/self/exe", exe.c_str());
}
}  // namespace

bool holderIsOwnHostNow(unsigned short port) {
  const auto listeners = proc::loopbackListeners(port);
  if (listeners.empty()) return false;
  for (const auto inode : listeners) {
    const auto holders = proc::socketHolders({inode}, isThisUsersOtherProcess);
    if (std::none_of(holders.begin(), holders.end(), runsThisBuild)) return false;
  }
  return true;
}

void markRunningHost() {}

void reportPortTaken() { std::cerr << kPortTakenMessage << '\n'; }
}  // namespace lumo
