// Reading the kernel's socket tables: which listeners a connection to
// 127.0.0.1 on the page port could reach.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "proc_sockets.hpp"

namespace lumo {
namespace {
// An address as the kernel prints it: each 32-bit word of the network-order
// bytes as this machine reads it, in hex.
std::string kernelHex(const std::vector<unsigned char>& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes.data() + i, 4);
    char text[9];
    std::snprintf(text, sizeof text, "%08X", word);
    out += text;
  }
  return out;
}

// One row of a socket table. The remote address is written as zeros of the same width as the local
// one, 8 digits for IPv4 and 32 for IPv6, so this one format serves both kinds of row. The port is
// plain hex, not byte-swapped: 41739 prints as A30B.
std::string line(const std::vector<unsigned char>& address, unsigned port, const char* state, unsigned inode) {
  char text[256];
  std::snprintf(text,
                sizeof text,
                "   0: %s:%04X %s:0000 %s 00000000:00000000 00:00000000 00000000     0        0 %u 1 0000000000000000 "
                "100 0 0 10 0\n",
                kernelHex(address).c_str(),
                port,
                std::string(address.size() * 2, '0').c_str(),
                state,
                inode);
  return text;
}

const std::vector<unsigned char> v4(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
  return {a, b, c, d};
}
// Pads on the left with zeros to 16 bytes, so {} is ::, {1} is ::1 and the six bytes ff ff 7f 00
// 00 01 become ::ffff:127.0.0.1. A tail longer than 16 would wrap the unsigned subtraction.
std::vector<unsigned char> v6(std::vector<unsigned char> tail) {
  std::vector<unsigned char> bytes(16 - tail.size(), 0);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

TEST(SocketTables, OnlyListenersALoopbackConnectionReachesCount) {
  struct Case {
    const char* what;
    std::vector<unsigned char> address;
    unsigned port;
    const char* state;
    bool counts;
  };
  const Case cases[] = {
      {"127.0.0.1 listening", v4(127, 0, 0, 1), 41739, "0A", true},
      {"IPv4 wildcard listening", v4(0, 0, 0, 0), 41739, "0A", true},
      {"IPv6 wildcard listening", v6({}), 41739, "0A", true},
      {"IPv4-mapped 127.0.0.1 listening", v6({0xff, 0xff, 127, 0, 0, 1}), 41739, "0A", true},
      {"another loopback address", v4(127, 0, 0, 2), 41739, "0A", false},
      {"IPv6 loopback", v6({1}), 41739, "0A", false},
      {"another port", v4(127, 0, 0, 1), 41740, "0A", false},
      {"a connection, not a listener", v4(127, 0, 0, 1), 41739, "01", false},
  };
  const std::string header =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each table holds a header, a single row and a line that cannot be parsed, so a row that
    // counts must give exactly inode 777, and neither of the other lines may add an entry or stop
    // the reading.
    const std::string table = header + line(c.address, c.port, c.state, 777) + "garbage line\n";
    const auto found = proc::loopbackListeners(table, 41739);
    EXPECT_EQ(found, c.counts ? std::set<std::uint64_t>{777} : std::set<std::uint64_t>{});
  }
}
}  // namespace
}  // namespace lumo
