#include "embedded_files.hpp"

#include "host_config.hpp"

// Bounds of the page bytes, placed by the assembler's .incbin at build time.
extern "C" const char lumo_page_begin[];
extern "C" const char lumo_page_end[];

namespace lumo {
std::optional<std::string_view> embeddedFile(std::string_view name) {
  if (name != kPageName) return std::nullopt;
  return std::string_view(lumo_page_begin, static_cast<std::size_t>(lumo_page_end - lumo_page_begin));
}
}  // namespace lumo
