/*
 * Talks to the host over a new connection for each exchange: request() composes the text,
 * exchangeRaw() sends it unchanged and parses one reply. Failures to connect or read are thrown as
 * exceptions.
 */
#include "http_client.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>

namespace lumo::test {
namespace net = boost::asio;
using tcp = net::ip::tcp;

tcp::socket connectToHost(net::io_context& ioc) {
  tcp::socket socket(ioc);
  socket.connect({net::ip::make_address_v4("127.0.0.1"), 41739});
  return socket;
}

Reply exchangeRaw(const std::string& rawRequest, bool headRequest) {
  net::io_context ioc;
  auto socket = connectToHost(ioc);
  net::write(socket, net::buffer(rawRequest));
  boost::beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  // A HEAD reply may announce a length but carries no body; without this the parser would wait for
  // those bytes.
  parser.skip(headRequest);
  http::read(socket, buffer, parser);
  return parser.release();
}

Reply request(http::verb method, const std::string& target, const std::string& body) {
  std::string raw = std::string(http::to_string(method)) + " " + target +
                    " HTTP/1.1\r\nHost: 127.0.0.1:41739\r\nConnection: close\r\n";
  // An empty body sends neither header.
  if (!body.empty()) raw += "Content-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  raw += "\r\n" + body;
  return exchangeRaw(raw, method == http::verb::head);
}
}  // namespace lumo::test
