#include "powershell_text.hpp"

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
// One shortcut named "Lumo Price Manager.lnk" in a special folder; the shell
// object $w is created once before the first.
std::string one_shortcut(std::string_view folder_var, std::string_view special_folder, std::string_view link_var,
                         const std::string& target, const std::string& folder) {
    std::string part;
    part += "$"; part += folder_var; part += "=[Environment]::GetFolderPath('"; part += special_folder; part += "');";
    part += "$"; part += link_var; part += "=$w.CreateShortcut((Join-Path $"; part += folder_var;
    part += " 'Lumo Price Manager.lnk'));";
    part += "$"; part += link_var; part += ".TargetPath="; part += target; part += ";";
    part += "$"; part += link_var; part += ".WorkingDirectory="; part += folder; part += ";";
    part += "$"; part += link_var; part += ".Description='Lumo Price Manager';";
    part += "$"; part += link_var; part += ".Save();";
    return part;
}
}  // namespace

std::string shortcut_command(std::string_view executable_path, std::string_view install_folder) {
    const std::string target = quoted_for_powershell(executable_path);
    const std::string folder = quoted_for_powershell(install_folder);
    return "$w=New-Object -ComObject WScript.Shell;" + one_shortcut("d", "Desktop", "s", target, folder) +
           one_shortcut("m", "Programs", "s2", target, folder);
}

std::string success_message(std::string_view install_folder) {
    std::string message;
    message += "Lumo Price Manager با موفقیت نصب شد.";
    message += "\n";
    message += "\n";
    message += "مسیر نصب:";
    message += "\n";
    message += install_folder;
    message += "\n";
    message += "\n";
    message += "میانبر روی Desktop و Start Menu ایجاد شد.";
    return message;
}

std::string success_command(std::string_view install_folder) {
    std::string command = "Add-Type -AssemblyName PresentationFramework; [System.Windows.MessageBox]::Show(";
    command += quoted_for_powershell(success_message(install_folder));
    command += ",";
    command += quoted_for_powershell(setup_title);
    command += ")";
    return command;
}

std::string folder_error_command() {
    return "Add-Type -AssemblyName PresentationFramework; [System.Windows.MessageBox]::Show('خطا در ساخت پوشه نصب.')";
}

}  // namespace installer
