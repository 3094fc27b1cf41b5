#pragma once
#include <functional>
#include <optional>
#include <string_view>

namespace lumo {
// A read-only set of files compiled into the program, looked up by name.
using FileSet = std::function<std::optional<std::string_view>(std::string_view name)>;

// The host's own set: exactly one entry, "index.html".
std::optional<std::string_view> embeddedFile(std::string_view name);
}  // namespace lumo
