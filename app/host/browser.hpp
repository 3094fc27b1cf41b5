#pragma once
#include <string_view>

namespace lumo {
// Hands an address to the user's default browser; returns at once.
void openBrowser(std::string_view address);
}  // namespace lumo
