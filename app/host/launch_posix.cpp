#include <signal.h>
#include <spawn.h>

#include "launch.hpp"

extern char** environ;

namespace lumo {
void startDetached(const std::string& program, const std::vector<std::string>& args) {
  // Children are never waited for; let the kernel reap them.
  ::signal(SIGCHLD, SIG_IGN);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
}
}  // namespace lumo
