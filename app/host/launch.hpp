#pragma once
#include <string>
#include <vector>

namespace lumo {
// Starts a program found on the search path with separate arguments and does
// not wait for it. Whether the start worked is not reported: callers of this
// seam have nothing useful to do about a failure.
void startDetached(const std::string& program, const std::vector<std::string>& args);
}  // namespace lumo
