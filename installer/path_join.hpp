// Windows path forming: backslash join with empty parts skipped, then a lexical clean.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace installer {

// Joins the non-empty parts with '\' and cleans the result. All parts empty gives "".
std::string join_path(std::initializer_list<std::string_view> parts);

// Lexical clean: '/' becomes '\', doubled separators collapse, "." parts go, ".." parts
// eat the part before them, no trailing separator. A drive ("C:") or a UNC prefix
// ("\\server\share") is kept as it stands. An empty relative result is ".".
std::string clean_path(std::string_view path);

}  // namespace installer
