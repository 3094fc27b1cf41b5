#pragma once
#include <chrono>
#include <string_view>

// Everything the host needs is fixed at build time: it has no configuration.
namespace lumo {
inline constexpr std::string_view kListenAddress = "127.0.0.1";
inline constexpr unsigned short kListenPort = 41739;
inline constexpr std::string_view kPageAddress = "http://127.0.0.1:41739/";
inline constexpr std::string_view kPageName = "index.html";
inline constexpr std::chrono::seconds kHeaderReadTimeout{5};
inline constexpr std::chrono::milliseconds kBrowserDelay{250};
}  // namespace lumo
