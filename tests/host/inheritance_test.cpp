// What the host hands to the programs it starts: the browser launcher (and a
// browser it starts) may outlive the host, and must not take the host's
// sockets with it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "host_process.hpp"
#include "http_client.hpp"

namespace lumo::test {
namespace {
using namespace std::chrono_literals;

// The descriptors of a process that are sockets.
std::vector<std::string> socketDescriptors(pid_t pid) {
  std::vector<std::string> sockets;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code linkError;
    const auto target = std::filesystem::read_symlink(entry.path(), linkError).string();
    if (target.rfind("socket:", 0) == 0) sockets.push_back(entry.path().filename().string());
  }
  return sockets;
}

bool closedOnExec(pid_t pid, const std::string& fd) {
  const std::string info = readFile("/proc/" + std::to_string(pid) + "/fdinfo/" + fd);
  const auto at = info.find("flags:");
  return at != std::string::npos && (std::stoul(info.substr(at + 6), nullptr, 8) & O_CLOEXEC) != 0;
}

TEST(Inheritance, ALauncherThatStaysAliveHoldsNoSocketAndANewStartServesOnceTheHostEnds) {
  HostProcess first;
  first.keepLauncherAlive();
  first.start();
  ASSERT_TRUE(first.waitUntilServing(5s));
  // A client connected before the launcher starts, so that an accepted
  // socket exists beside the listener when it does.
  boost::asio::io_context ioc;
  auto client = connectToHost(ioc);
  for (int i = 0; i < 200 && socketDescriptors(first.pid()).size() < 2; ++i) std::this_thread::sleep_for(10ms);
  const auto hostSockets = socketDescriptors(first.pid());
  ASSERT_GE(hostSockets.size(), 2u) << "listener and the accepted connection";
  for (const auto& fd : hostSockets) EXPECT_TRUE(closedOnExec(first.pid(), fd)) << "descriptor " << fd;

  const auto launcher = first.waitLauncher(3s);
  ASSERT_TRUE(launcher);
  EXPECT_EQ(socketDescriptors(*launcher), std::vector<std::string>{});

  first.kill();
  EXPECT_FALSE(portAccepts()) << "the port is still held after the host ended";
  if (portAccepts()) return;
  HostProcess second;
  second.start();
  ASSERT_TRUE(second.waitUntilServing(5s));
  EXPECT_EQ(request(http::verb::get, "/").result_int(), 200);
}
}  // namespace
}  // namespace lumo::test
