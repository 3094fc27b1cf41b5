/*
 * Runs the host as a child process inside a temporary folder that also holds the fake xdg-open and
 * the logs. The constructor prepares the folder, spawn() puts it first in PATH and sends standard
 * error to a file there, and the wait functions poll every 10 ms until their limit. Results come
 * back through those files and through the process id, which is -1 while there is no child to
 * signal. The destructor ends the processes before it removes the folder.
 */
#include "host_process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "proc_sockets.hpp"

extern char** environ;

namespace lumo::test {
namespace fs = std::filesystem;

HostProcess::HostProcess() {
  char pattern[] = "/tmp/lumo-host-test-XXXXXX";
  if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  binDir_ = pattern;
  const std::string recorder = binDir_ + "/xdg-open";
  std::ofstream(recorder) << "#!/bin/sh\necho \"$@\" >> '" << binDir_ << "/opened.log'\n";
  fs::permissions(recorder, fs::perms::owner_all);
}

HostProcess::~HostProcess() {
  kill();
  const std::string launcher = readFile(binDir_ + "/launcher.pid");
  // The pid file exists only if a launcher was kept alive; that process is not a child of this
  // one, so it is ended by its recorded number.
  if (!launcher.empty()) ::kill(std::stoi(launcher), SIGKILL);
  std::error_code ignored;
  fs::remove_all(binDir_, ignored);
}

void HostProcess::keepLauncherAlive() {
  const std::string dir = "'" + binDir_ + "'";
  // The pid is written under another name and then renamed, so a reader never sees half a number.
  // exec keeps the same pid for sleep, which makes the recorded number the right one to kill.
  // Truncating the file keeps its execute permission.
  std::ofstream(binDir_ + "/xdg-open", std::ios::trunc)
      << "#!/bin/sh\n"
      << "echo \"$@\" >> " << dir << "/opened.log\n"
      << "echo $$ > " << dir << "/launcher.pid.new && mv " << dir << "/launcher.pid.new " << dir << "/launcher.pid\n"
      << "exec sleep 600\n";
}

std::optional<pid_t> HostProcess::waitLauncher(std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    const std::string pid = readFile(binDir_ + "/launcher.pid");
    if (!pid.empty()) return std::stoi(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

void HostProcess::start(const std::vector<std::string>& wrapper) {
  if (portAccepts()) throw std::runtime_error("something already answers on the page port before the host starts");
  spawn(wrapper);
}

void HostProcess::startWhilePortTaken() { spawn({}); }

void HostProcess::spawn(const std::vector<std::string>& wrapper) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    // The inherited PATH is left out so that the new one below is the only entry.
    if (std::string(*e).rfind("PATH=", 0) != 0) env.emplace_back(*e);
  }
  const char* path = std::getenv("PATH");
  env.push_back("PATH=" + binDir_ + ":" + (path ? path : "/usr/bin:/bin"));
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = wrapper;
  args.push_back(executable_);
  std::vector<char*> argv;
  // These pointers refer into the strings of args, which must not change until the process is
  // spawned.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  const std::string errors = binDir_ + "/stderr.log";
  ::posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // posix_spawn does not search PATH, so a wrapper must be given with its path. It returns an
  // error number, not -1, on failure.
  const int failed = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  if (failed) throw std::runtime_error("cannot start the host");
}

bool HostProcess::waitUntilServing(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (!running()) return false;
    // An answer alone could come from another process, so the child must also be the one and only
    // holder.
    if (portAccepts() && portHolders() == std::vector<pid_t>{pid_}) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::optional<int> HostProcess::waitExit(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has been collected and its number may be reused, so a later kill() must not
      // signal it. An end by signal is reported as -1.
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

bool HostProcess::running() { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

void HostProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string HostProcess::errorOutput() const { return readFile(binDir_ + "/stderr.log"); }

std::vector<std::string> HostProcess::openedAddresses() const {
  std::vector<std::string> lines;
  std::ifstream in(binDir_ + "/opened.log");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each call makes a real connection to whatever listens on the port, then closes it at once.
bool portAccepts() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(41739);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

std::vector<pid_t> portHolders() { return proc::socketHolders(proc::loopbackListeners(41739)); }

// A missing file gives an empty string, which waitLauncher() and the destructor take as no
// launcher yet.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}
}  // namespace lumo::test
