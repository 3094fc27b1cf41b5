#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string_view>
#include <vector>

// What Linux's /proc tells about listening TCP sockets and the processes
// holding them.
namespace lumo::proc {
// Inodes of the sockets in a /proc/net/tcp or /proc/net/tcp6 table that
// listen on the port at an address a connection to 127.0.0.1 can reach:
// 127.0.0.1 itself or the wildcard (IPv4, or IPv6 "::" and "::ffff:127.0.0.1").
std::set<std::uint64_t> loopbackListeners(std::string_view table, unsigned short port);

// Both tables of this network namespace, read now.
std::set<std::uint64_t> loopbackListeners(unsigned short port);

// The processes, among those `consider` accepts, that hold a descriptor of
// one of the sockets. Processes whose descriptors cannot be read (another
// user's) are never found.
std::vector<pid_t> socketHolders(const std::set<std::uint64_t>& inodes,
                                 const std::function<bool(pid_t)>& consider = nullptr);
}  // namespace lumo::proc
