/*
 * Builds the PowerShell command texts for the links and the message boxes; nothing is run here.
 * The link command is put together from statement templates through filled, once for the desktop
 * and once for the Start menu, with values quoted beforehand. The success text is filled from its
 * own line templates and then wrapped by message_box_command.
 */
#include "powershell_text.hpp"

#include <iterator>

#include "line_template.hpp"
#include "names.hpp"
#include "winargs/powershell.hpp"

namespace installer {
using winargs::message_box_command;
using winargs::quoted_for_powershell;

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

// The success text, one template a line; the lines are joined by LF.
constexpr std::string_view success_lines[] = {
    "Lumo Price Manager با موفقیت نصب شد.",
    "",
    "مسیر نصب:",
    "{install_folder}",
    "",
    "میانبر روی Desktop و Start Menu ایجاد شد.",
};

// The fields go into the statements as they stand, so the variable names carry their "$", while
// special_folder has no quotes because the template supplies them.
struct ShortcutPlace {
  std::string_view folder_variable;
  std::string_view special_folder;
  std::string_view link_variable;
};

// target and working_folder must arrive already quoted for PowerShell, since filled inserts them
// unchanged. For the desktop the first statement becomes
// "$d=[Environment]::GetFolderPath('Desktop');".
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

}  // namespace

std::string shortcut_command(std::string_view executable_path, std::string_view install_folder) {
  const std::string target = quoted_for_powershell(executable_path);
  const std::string folder = quoted_for_powershell(install_folder);
  // shell_statement has to come first because both blocks call CreateShortcut on its $w.
  // "Programs" is the special folder of the user's Start menu programs.
  return std::string(shell_statement) + shortcut_text({"$d", "Desktop", "$s"}, target, folder) +
         shortcut_text({"$m", "Programs", "$s2"}, target, folder);
}

std::string success_message(std::string_view install_folder) {
  std::string message;
  for (std::size_t i = 0; i < std::size(success_lines); ++i) {
    // The LF goes between lines only, so six lines get five and the text does not end in one.
    // Empty templates become blank lines.
    if (i > 0) message += '\n';
    message += filled(success_lines[i], {{"install_folder", install_folder}});
  }
  return message;
}

std::string success_command(std::string_view install_folder) {
  // The folder is put in as plain text, not through quoted_for_powershell as in shortcut_command,
  // because it is part of a longer message.
  return message_box_command({success_message(install_folder), setup_title});
}

std::string folder_error_command() { return message_box_command({"خطا در ساخت پوشه نصب."}); }

}  // namespace installer
