#include "listener.hpp"

#include "inheritance.hpp"

#ifdef _WIN32
#include <winsock2.h>
#endif

namespace lumo {
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {
// The single-instance guard needs a second bind on the port to fail.
// Windows: claim the port exclusively (a plain bind could be shared by a
// socket that asks for address reuse).
// Linux: address reuse there never lets a second socket bind a port that is
// listening, but it does let a restarted host bind while connections of the
// previous run are still in TIME_WAIT, which would otherwise look like a
// running copy for a minute.
void setPortOwnership(tcp::acceptor& acceptor, boost::system::error_code& ec) {
#ifdef _WIN32
  BOOL exclusive = TRUE;
  if (::setsockopt(acceptor.native_handle(),
                   SOL_SOCKET,
                   SO_EXCLUSIVEADDRUSE,
                   reinterpret_cast<const char*>(&exclusive),
                   sizeof exclusive) != 0) {
    ec = boost::system::error_code(::WSAGetLastError(), boost::system::system_category());
  }
#else
  acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
}
}  // namespace

std::optional<tcp::acceptor> openListener(net::io_context& ioc, std::string_view address, unsigned short port) {
  boost::system::error_code ec;
  const auto ip = net::ip::make_address_v4(std::string(address), ec);
  if (ec) return std::nullopt;
  const tcp::endpoint endpoint(ip, port);
  tcp::acceptor acceptor(ioc);
  acceptor.open(endpoint.protocol(), ec);
  if (ec) return std::nullopt;
  keepFromChildren(acceptor);
  setPortOwnership(acceptor, ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return std::nullopt;
  return acceptor;
}
}  // namespace lumo
