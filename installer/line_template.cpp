/*
 * Fills templates in one pass from left to right, writing to a separate result so that inserted
 * values are not scanned again.
 */
#include "line_template.hpp"

namespace installer {
namespace {

const Hole* hole_named(std::string_view name, std::initializer_list<Hole> holes) {
  for (const Hole& hole : holes)
    if (hole.name == name) return &hole;
  return nullptr;
}

}  // namespace

std::string filled(std::string_view text, std::initializer_list<Hole> holes) {
  std::string result;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('{', at);
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) break;
    result.append(text.substr(at, open - at));
    const Hole* hole = hole_named(text.substr(open + 1, close - open - 1), holes);
    if (hole) {
      result.append(hole->value);
      at = close + 1;
    } else {
      result += '{';
      // Only the brace is passed over, so a hole further in is still found: "{a{x}" with x as "1"
      // gives "{a1".
      at = open + 1;
    }
  }
  result.append(text.substr(at));
  return result;
}

}  // namespace installer
