#include "powershell_text.hpp"

#include <iterator>

#include "line_template.hpp"
#include "names.hpp"

namespace installer {

namespace {
// PowerShell closes a single-quoted string on the apostrophe and on each of the
// typographic single quotes U+2018 to U+201B (UTF-8 E2 80 98 to E2 80 9B); doubling a
// quote character keeps it as one literal character.
std::size_t quote_length_at(std::string_view text, std::size_t at) {
  if (text[at] == '\'') return 1;
  if (at + 2 >= text.size()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const bool typographic = byte(0) == 0xE2 && byte(1) == 0x80 && byte(2) >= 0x98 && byte(2) <= 0x9B;
  return typographic ? 3 : 0;
}
}  // namespace

std::string quoted_for_powershell(std::string_view text) {
  std::string quoted = "'";
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t quote = quote_length_at(text, at);
    if (quote > 0) {
      quoted.append(text.substr(at, quote));
      quoted.append(text.substr(at, quote));
      at += quote;
    } else {
      quoted += text[at++];
    }
  }
  quoted += '\'';
  return quoted;
}

namespace {

// The shell object that makes the links, created once before the first link.
constexpr std::string_view shell_statement = "$w=New-Object -ComObject WScript.Shell;";

// One link named after the program in one special folder, one statement a line.
constexpr std::string_view shortcut_statements[] = {
    "{folder}=[Environment]::GetFolderPath('{special_folder}');",
    "{link}=$w.CreateShortcut((Join-Path {folder} {link_name}));",
    "{link}.TargetPath={target};",
    "{link}.WorkingDirectory={working_folder};",
    "{link}.Description={description};",
    "{link}.Save();",
};

// WPF's message box; {arguments} are single-quoted strings separated by commas.
constexpr std::string_view message_box_statements[] = {
    "Add-Type -AssemblyName PresentationFramework; ",
    "[System.Windows.MessageBox]::Show({arguments})",
};

// The success text, one template a line; the lines are joined by LF.
constexpr std::string_view success_lines[] = {
    "Lumo Price Manager با موفقیت نصب شد.",
    "",
    "مسیر نصب:",
    "{install_folder}",
    "",
    "میانبر روی Desktop و Start Menu ایجاد شد.",
};

struct ShortcutPlace {
  std::string_view folder_variable;
  std::string_view special_folder;
  std::string_view link_variable;
};

std::string shortcut_text(const ShortcutPlace& place, std::string_view target, std::string_view working_folder) {
  const std::string link_name = quoted_for_powershell(shortcut_file_name);
  const std::string description = quoted_for_powershell(product_name);
  std::string text;
  for (std::string_view statement : shortcut_statements)
    text += filled(statement,
                   {{"folder", place.folder_variable},
                    {"special_folder", place.special_folder},
                    {"link", place.link_variable},
                    {"link_name", link_name},
                    {"target", target},
                    {"working_folder", working_folder},
                    {"description", description}});
  return text;
}

std::string message_box_command(std::string_view arguments) {
  std::string command;
  for (std::string_view statement : message_box_statements) command += filled(statement, {{"arguments", arguments}});
  return command;
}

}  // namespace

std::string shortcut_command(std::string_view executable_path, std::string_view install_folder) {
  const std::string target = quoted_for_powershell(executable_path);
  const std::string folder = quoted_for_powershell(install_folder);
  return std::string(shell_statement) + shortcut_text({"$d", "Desktop", "$s"}, target, folder) +
         shortcut_text({"$m", "Programs", "$s2"}, target, folder);
}

std::string success_message(std::string_view install_folder) {
  std::string message;
  for (std::size_t i = 0; i < std::size(success_lines); ++i) {
    if (i > 0) message += '\n';
    message += filled(success_lines[i], {{"install_folder", install_folder}});
  }
  return message;
}

std::string success_command(std::string_view install_folder) {
  return message_box_command(quoted_for_powershell(success_message(install_folder)) + "," +
                             quoted_for_powershell(setup_title));
}

std::string folder_error_command() { return message_box_command(quoted_for_powershell("خطا در ساخت پوشه نصب.")); }

}  // namespace installer
