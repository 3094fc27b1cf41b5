// Linux: the kernel names each listener's socket, and /proc names the
// processes holding it, their user and their executable.
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include "host_config.hpp"
#include "port_owner.hpp"
#include "proc_sockets.hpp"

namespace lumo {
namespace {
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Another process of this user running this very executable file. This
// process itself never counts: it holds no listener of its own, only what it
// may have inherited from whoever started it.
bool isOwnHost(pid_t pid) {
  if (pid == ::getpid()) return false;
  static struct stat self {};
  static const bool selfKnown = ::stat("/proc/self/exe", &self) == 0;
  const std::string folder = "/proc/" + std::to_string(pid);
  struct stat process {};
  struct stat exe {};
  return selfKnown && ::stat(folder.c_str(), &process) == 0 && process.st_uid == ::geteuid() &&
         ::stat((folder + "/exe").c_str(), &exe) == 0 && sameFile(exe, self);
}

}  // namespace

bool holderIsOwnHostNow(unsigned short port) {
  const auto listeners = proc::loopbackListeners(port);
  if (listeners.empty()) return false;
  for (const auto inode : listeners) {
    if (proc::socketHolders({inode}, isOwnHost).empty()) return false;
  }
  return true;
}

void markRunningHost() {}

void reportPortTaken() { std::cerr << kPortTakenMessage << '\n'; }
}  // namespace lumo
