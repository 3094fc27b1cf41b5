/*
 * Builds one command-line string from separate arguments, quoting each by itself so that the
 * reader splits them at the same places.
 */
#include "command_line.hpp"

namespace winargs {

std::string quoted_argument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(argument);

  std::string quoted = "\"";
  std::size_t pending_backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++pending_backslashes;
      continue;
    }
    if (c == '"') {
      // Doubled backslashes stay literal and the extra one escapes the quote: one backslash before
      // a quote becomes three.
      quoted.append(pending_backslashes * 2 + 1, '\\');
    } else {
      quoted.append(pending_backslashes, '\\');
    }
    quoted += c;
    pending_backslashes = 0;
  }
  // Otherwise a final backslash would escape the closing quote.
  quoted.append(pending_backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

std::string command_line(std::string_view program, const std::vector<std::string>& arguments) {
  std::string line = quoted_argument(program);
  for (const std::string& argument : arguments) {
    line += ' ';
    line += quoted_argument(argument);
  }
  return line;
}

}  // namespace winargs
