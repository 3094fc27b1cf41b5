// Single-instance guard: a new start that finds the port taken opens the
// browser only when the holder is this user's own host; a stranger on the
// port gets no address, and the user is told. Either way it ends with 0.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "host_config.hpp"
#include "host_process.hpp"
#include "http_client.hpp"

namespace lumo::test {
namespace {
using namespace std::chrono_literals;
constexpr const char* kAddress = "http://127.0.0.1:41739/";

// The launcher is started, not waited for: give the recorder a moment.
std::vector<std::string> openedSoon(const HostProcess& host) {
  for (int i = 0; i < 100 && host.openedAddresses().empty(); ++i) std::this_thread::sleep_for(10ms);
  return host.openedAddresses();
}

// A plain listener of this test process on the port, as another program
// would hold it. Address reuse, as most servers ask for it, and as the
// earlier tests' connections in TIME_WAIT require; it still never lets a
// second socket bind a listening port. The socket is not closed on exec, so
// the host started beside it inherits it, as it would from a stranger that
// starts it: holding a copy must not make the host take the port for its own.
class Stranger {
 public:
  explicit Stranger(const char* address) {
    sockaddr_storage storage{};
    socklen_t size = 0;
    if (std::string(address).find(':') == std::string::npos) {
      auto* in = reinterpret_cast<sockaddr_in*>(&storage);
      in->sin_family = AF_INET;
      in->sin_port = htons(41739);
      ::inet_pton(AF_INET, address, &in->sin_addr);
      size = sizeof *in;
    } else {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
      in6->sin6_family = AF_INET6;
      in6->sin6_port = htons(41739);
      ::inet_pton(AF_INET6, address, &in6->sin6_addr);
      size = sizeof *in6;
    }
    fd_ = ::socket(storage.ss_family, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&storage), size) == 0 && ::listen(fd_, 4) == 0;
  }
  ~Stranger() { ::close(fd_); }
  bool listening() const { return listening_; }

 private:
  int fd_ = -1;
  bool listening_ = false;
};

// A start that finds the port taken ends by itself within half a second; the
// limit only stops a start that never ends (waiting on its message box, say)
// and leaves room for a busy machine.
constexpr auto kEndsBy = 5s;

void expectToldAndNotOpened(HostProcess& host) {
  EXPECT_EQ(host.waitExit(kEndsBy), std::optional<int>(0));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(host.openedAddresses().empty());
  EXPECT_NE(host.errorOutput().find(kPortTakenMessage), std::string::npos) << host.errorOutput();
}

TEST(SingleInstance, FirstStartServesAndOpensTheBrowserOnce) {
  HostProcess host;
  const auto started = std::chrono::steady_clock::now();
  host.start();
  ASSERT_TRUE(host.waitUntilServing(5s));
  while (host.openedAddresses().empty() && std::chrono::steady_clock::now() - started < 3s) {
    std::this_thread::sleep_for(5ms);
  }
  const auto opened = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(host.openedAddresses(), std::vector<std::string>{kAddress});
  EXPECT_GE(opened, 250ms);
  EXPECT_LT(opened, 2s);
  EXPECT_TRUE(host.running());
  EXPECT_TRUE(host.errorOutput().empty());
}

TEST(SingleInstance, SecondStartOpensTheBrowserAndExitsWhileTheFirstServes) {
  HostProcess first;
  first.start();
  ASSERT_TRUE(first.waitUntilServing(5s));
  HostProcess second;
  second.startWhilePortTaken();
  EXPECT_EQ(second.waitExit(kEndsBy), std::optional<int>(0));
  EXPECT_EQ(openedSoon(second), std::vector<std::string>{kAddress});
  EXPECT_TRUE(second.errorOutput().empty());
  EXPECT_TRUE(first.running());
  EXPECT_EQ(portHolders(), std::vector<pid_t>{first.pid()});
  EXPECT_EQ(request(http::verb::get, "/").result_int(), 200);
}

TEST(SingleInstance, StrangerOnThePortGetsNoBrowserAndTheUserIsTold) {
  for (const char* address : {"127.0.0.1", "0.0.0.0", "::"}) {
    SCOPED_TRACE(address);
    Stranger stranger(address);
    ASSERT_TRUE(stranger.listening());
    HostProcess host;
    host.startWhilePortTaken();
    expectToldAndNotOpened(host);
  }
}

TEST(SingleInstance, TheSameHostRunByAnotherUserIsAStranger) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start the first host as another user";
  HostProcess other;
  other.start({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  ASSERT_TRUE(other.waitUntilServing(5s));
  HostProcess host;
  host.startWhilePortTaken();
  expectToldAndNotOpened(host);
  EXPECT_TRUE(other.running());
}

// Copies of the built host in a folder of their own, for the first start.
class HostCopies {
 public:
  HostCopies() {
    char pattern[] = "/tmp/lumo-host-copies-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
  }
  ~HostCopies() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // Writes the bytes as an executable file under a new name, then puts it in
  // place of `name` (replacing a file that may be running).
  std::string put(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path + ".new", std::ios::binary) << bytes;
    std::filesystem::permissions(path + ".new", std::filesystem::perms::owner_all);
    std::filesystem::rename(path + ".new", path);
    return path;
  }

 private:
  std::string dir_;
};

// One byte of the embedded page changed: same size, another build.
std::string withPageByteChanged(std::string host) {
  const std::string page = readFile(LUMO_PAGE_FILE);
  const auto at = host.find(page.substr(0, 200));
  if (at == std::string::npos) throw std::runtime_error("page not found in the host");
  host[at + 100] = host[at + 100] == 'x' ? 'y' : 'x';
  return host;
}

TEST(SingleInstance, TheSameBuildIsOwnWhereverItLiesAndAnotherBuildIsAStranger) {
  const std::string built = readFile(LUMO_HOST_BIN);
  struct Case {
    const char* what;
    std::string firstBytes;
    bool replacedWhileRunning;  // the second start runs the first one's path, the file replaced
    bool own;
  };
  const Case cases[] = {
      {"a copy at another path", built, false, true},
      {"the same path, the file replaced while it runs", built, true, true},
      {"a build one byte longer", built + '\0', false, false},
      {"a build of the same size with another page", withPageByteChanged(built), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostCopies copies;
    HostProcess first;
    first.useExecutable(copies.put("host", c.firstBytes));
    first.start();
    ASSERT_TRUE(first.waitUntilServing(5s));
    HostProcess second;
    if (c.replacedWhileRunning) second.useExecutable(copies.put("host", built));
    second.startWhilePortTaken();
    if (c.own) {
      EXPECT_EQ(second.waitExit(kEndsBy), std::optional<int>(0));
      EXPECT_EQ(openedSoon(second), std::vector<std::string>{kAddress});
      EXPECT_EQ(second.errorOutput(), "");
    } else {
      expectToldAndNotOpened(second);
    }
    EXPECT_TRUE(first.running());
  }
}

TEST(SingleInstance, ListensOnTheLoopbackAddressOnly) {
  HostProcess host;
  host.start();
  ASSERT_TRUE(host.waitUntilServing(5s));
  // Another loopback address of the machine is not served.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(41739);
  ::inet_pton(AF_INET, "127.0.0.2", &addr.sin_addr);
  EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
}
}  // namespace
}  // namespace lumo::test
