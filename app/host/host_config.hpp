#pragma once
#include <chrono>
#include <cstddef>
#include <string_view>

// Everything the host needs is fixed at build time: it has no configuration.
namespace lumo {
inline constexpr std::string_view kListenAddress = "127.0.0.1";
inline constexpr unsigned short kListenPort = 41739;
inline constexpr std::string_view kPageAddress = "http://127.0.0.1:41739/";
inline constexpr std::string_view kPageName = "index.html";
inline constexpr std::chrono::seconds kHeaderReadTimeout{5};
inline constexpr std::chrono::milliseconds kBrowserDelay{250};

// Connections: at most this many at once (one page needs a handful), with
// this many descriptors kept back for the process's other needs; a request
// body from which nothing arrives for this long is given up; after a failed
// accept (most often: no descriptor left) the server waits this long.
inline constexpr std::size_t kMaxConnections = 128;
inline constexpr std::size_t kReservedDescriptors = 16;
inline constexpr std::chrono::seconds kBodyStallTimeout{10};
inline constexpr std::chrono::milliseconds kAcceptRetryPause{100};

// A second start that finds the port taken looks at its holder this many
// times, this far apart, before it calls the holder a stranger.
inline constexpr int kOwnerCheckAttempts = 5;
inline constexpr std::chrono::milliseconds kOwnerCheckPause{100};
// What the user is told when a stranger holds the port.
inline constexpr std::string_view kPortTakenTitle = "Lumo Price Manager";
inline constexpr std::string_view kPortTakenMessage =
    "برنامه دیگری پورت 41739 را در اختیار دارد؛ Lumo Price Manager صفحه را باز نکرد تا اطلاعات شما به آن برنامه نرسد.";
}  // namespace lumo
