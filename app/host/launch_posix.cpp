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
  // Only the standard streams go to the child: a descriptor opened by another
  // thread just now may not be marked close-on-exec yet.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
}
}  // namespace lumo
