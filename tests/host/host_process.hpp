#pragma once
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace lumo::test {
// The built host, started as a child process with xdg-open replaced by a
// recorder, so tests can see which address it asked the browser to open.
class HostProcess {
 public:
  HostProcess();
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  void start();
  // Waits for the process to end; gives its exit status, or nothing on time-out.
  std::optional<int> waitExit(std::chrono::milliseconds limit);
  bool running();
  void kill();
  std::vector<std::string> openedAddresses() const;

 private:
  std::string binDir_;
  pid_t pid_ = -1;
};

bool portAccepts();
bool waitUntilAccepting(std::chrono::milliseconds limit);
std::string readFile(const std::string& path);
}  // namespace lumo::test
