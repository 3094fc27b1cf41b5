/*
 * Passes the address as one whole argument to the platform's opener, without waiting for it.
 */
#include "browser.hpp"

#include <string>

#include "launch.hpp"

namespace lumo {
void openBrowser(std::string_view address) {
#ifdef _WIN32
  startDetached("rundll32", {"url.dll,FileProtocolHandler", std::string(address)});
#else
  startDetached("xdg-open", {std::string(address)});
#endif
}
}  // namespace lumo
