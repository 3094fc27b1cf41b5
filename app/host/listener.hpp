#pragma once
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <optional>
#include <string_view>

namespace lumo {
// Opens a TCP listener that no other process can share. Gives nothing when
// the address is taken (or on any other failure): the caller takes that as
// "another copy is already running".
std::optional<boost::asio::ip::tcp::acceptor> openListener(boost::asio::io_context& ioc, std::string_view address,
                                                           unsigned short port);
}  // namespace lumo
