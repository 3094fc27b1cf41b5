// The page host: serves the embedded page on the loopback address and opens
// it in the user's browser. A second start finds the port taken, opens the
// browser only if the holder is this user's own host (else says so) and ends.
#include <boost/asio/io_context.hpp>
#include <algorithm>
#include <chrono>
#include <thread>

#include "browser.hpp"
#include "host_config.hpp"
#include "listener.hpp"
#include "page_server.hpp"
#include "port_owner.hpp"

int main() {
  const unsigned threads = std::max(2u, std::thread::hardware_concurrency());
  boost::asio::io_context ioc(static_cast<int>(threads));

  auto listener = lumo::openListener(ioc, lumo::kListenAddress, lumo::kListenPort);
  if (!listener) {
    if (lumo::portHeldByOwnHost(lumo::kListenPort)) {
      lumo::openBrowser(lumo::kPageAddress);
    } else {
      lumo::reportPortTaken();
    }
    return 0;
  }
  lumo::markRunningHost();

  lumo::PageServer server(ioc, std::move(*listener), lumo::embeddedFile);
  std::thread serving([&server, threads] { server.serve(threads); });
  serving.detach();

  std::this_thread::sleep_for(lumo::kBrowserDelay);
  lumo::openBrowser(lumo::kPageAddress);

  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}
