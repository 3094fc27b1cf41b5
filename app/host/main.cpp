// The page host: serves the embedded page on the loopback address and opens
// it in the user's browser. A second start finds the port taken, opens the
// browser only if the holder is this user's own host (else says so) and ends.
#include <algorithm>
#include <boost/asio/io_context.hpp>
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
  // The browser is sent to the page a moment after serving begins.
  std::thread browser([] {
    std::this_thread::sleep_for(lumo::kBrowserDelay);
    lumo::openBrowser(lumo::kPageAddress);
  });
  server.serve(threads);
  browser.join();
  return 0;
}
