#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>
#include <string>

namespace lumo::test {
namespace http = boost::beast::http;
using Reply = http::response<http::string_body>;

// A fresh connection to the host.
boost::asio::ip::tcp::socket connectToHost(boost::asio::io_context& ioc);

// Sends the bytes as they are and reads one reply (no body for HEAD).
Reply exchangeRaw(const std::string& rawRequest, bool headRequest = false);

// One well-formed request with Connection: close.
Reply request(http::verb method, const std::string& target, const std::string& body = "");
}  // namespace lumo::test
