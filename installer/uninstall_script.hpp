// Text of the uninstaller batch script and the cmd escaping of the paths inside it.
#pragma once

#include <string>
#include <string_view>

namespace installer {

// A path placed between double quotes in a batch line (the del lines): inside quotes
// only percent expansion still happens, so each '%' is doubled.
std::string escaped_for_quoted_batch_text(std::string_view path);

// The install folder in the rmdir argument of the start line. Its quotes are caret-escaped,
// so the path stands outside quotes both for the script's interpreter and for the
// interpreter that start runs: '&' and '^' need a caret for each, '%' is doubled for the
// batch file and caret-escaped for the second interpreter, which does not know "%%".
std::string escaped_for_nested_unquoted_text(std::string_view path);

// The eight CR LF lines of the uninstaller script, UTF-8 without byte-order mark.
std::string uninstall_script_text(std::string_view desktop_shortcut_path, std::string_view start_menu_shortcut_path,
                                  std::string_view install_folder);

}  // namespace installer
