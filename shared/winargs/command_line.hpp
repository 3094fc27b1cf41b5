// Windows command-line quoting, the form that CommandLineToArgvW reads back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace winargs {

// An argument without blanks, tabs, line breaks or double quotes stays as it is; any other
// (and the empty one) is enclosed in double quotes, with the backslashes before a quote
// and before the closing quote doubled and each inner quote escaped by a backslash.
std::string quoted_argument(std::string_view argument);

// The program followed by its arguments, each quoted, separated by one blank.
std::string command_line(std::string_view program, const std::vector<std::string>& arguments);

}  // namespace winargs
