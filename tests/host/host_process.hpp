#pragma once
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace lumo::test {
// The built host, started as a child process with xdg-open replaced by a
// recorder, so tests can see which address it asked the browser to open, and
// with its standard error kept.
class HostProcess {
 public:
  HostProcess();
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // Starts the host that is to serve: the port must be free before it, or
  // the test would be talking to whatever holds it. A wrapper command goes
  // in front, if given; it must end by running its last argument, the host,
  // in its own process.
  void start(const std::vector<std::string>& wrapper = {});
  // Starts a copy while something already holds the port.
  void startWhilePortTaken();
  // Runs this file instead of the built host.
  void useExecutable(const std::string& path) { executable_ = path; }
  // From now on the recorder stays alive after recording, as a browser started
  // through it would, holding whatever it inherited; it is ended with this object.
  void keepLauncherAlive();
  // The process of the launcher kept alive, once it has started.
  std::optional<pid_t> waitLauncher(std::chrono::milliseconds limit) const;

  // True once the port accepts and its listener belongs to this child.
  bool waitUntilServing(std::chrono::milliseconds limit);
  // Waits for the process to end; gives its exit status, or nothing on time-out.
  std::optional<int> waitExit(std::chrono::milliseconds limit);
  bool running();
  void kill();
  pid_t pid() const { return pid_; }
  std::vector<std::string> openedAddresses() const;
  std::string errorOutput() const;

 private:
  void spawn(const std::vector<std::string>& wrapper);

  std::string binDir_;
  std::string executable_ = LUMO_HOST_BIN;
  pid_t pid_ = -1;
};

bool portAccepts();
// The processes holding a socket that listens on the page port.
std::vector<pid_t> portHolders();
std::string readFile(const std::string& path);
}  // namespace lumo::test
