#include "uninstall_script.hpp"

#include "line_template.hpp"
#include "names.hpp"

namespace installer {
namespace {

// The script, one template a line; each line ends in CR LF. chcp 65001 makes cmd read
// the lines after it as UTF-8, the encoding the script is written in; otherwise a
// profile path outside ASCII is read in the console's OEM code page and the del and
// rmdir lines miss their targets.
constexpr std::string_view script_lines[] = {
    "@echo off",
    "chcp 65001>nul",
    "taskkill /F /IM \"{executable}\" >nul 2>nul",
    "del /Q \"{desktop_shortcut}\" >nul 2>nul",
    "del /Q \"{start_menu_shortcut}\" >nul 2>nul",
    "reg delete \"{uninstall_key}\" /f >nul 2>nul",
    "cd /d \"%TEMP%\"",
    "start \"\" cmd /c \"timeout /t 1 >nul & rmdir /s /q ^\"{install_folder}^\"\"",
};

}  // namespace

std::string escaped_for_quoted_batch_text(std::string_view path) {
  std::string escaped;
  for (char c : path) {
    if (c == '%') escaped += '%';
    escaped += c;
  }
  return escaped;
}

std::string escaped_for_nested_unquoted_text(std::string_view path) {
  std::string escaped;
  for (char c : path) {
    switch (c) {
      case '&':
      case '^':
      case '|':
      case '<':
      case '>':
        // "^^^x": the script's interpreter leaves "^x", the second one leaves "x".
        escaped += "^^^";
        escaped += c;
        break;
      case '%':
        // "%%" is one '%' in the batch file and "^^^" leaves "^%" for the second
        // interpreter: any name between two percents then ends in a caret, which
        // names no variable, and the caret itself goes when the line is split.
        escaped += "^^^%%";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string uninstall_script_text(std::string_view desktop_shortcut_path, std::string_view start_menu_shortcut_path,
                                  std::string_view install_folder) {
  const std::string executable = escaped_for_quoted_batch_text(executable_file_name);
  const std::string desktop_shortcut = escaped_for_quoted_batch_text(desktop_shortcut_path);
  const std::string start_menu_shortcut = escaped_for_quoted_batch_text(start_menu_shortcut_path);
  const std::string key = escaped_for_quoted_batch_text(uninstall_key);
  const std::string folder = escaped_for_nested_unquoted_text(install_folder);
  std::string script;
  for (std::string_view line : script_lines) {
    script += filled(line,
                     {{"executable", executable},
                      {"desktop_shortcut", desktop_shortcut},
                      {"start_menu_shortcut", start_menu_shortcut},
                      {"uninstall_key", key},
                      {"install_folder", folder}});
    script += "\r\n";
  }
  return script;
}

}  // namespace installer
