#include "powershell_text.hpp"

#include "names.hpp"

namespace installer {

std::string quoted_for_powershell(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string shortcut_command(std::string_view executable_path, std::string_view install_folder) {
    const std::string target = quoted_for_powershell(executable_path);
    const std::string folder = quoted_for_powershell(install_folder);
    std::string command;
    command += "$w=New-Object -ComObject WScript.Shell;$d=[Environment]::GetFolderPath('Desktop');"
               "$s=$w.CreateShortcut((Join-Path $d 'Lumo Price Manager.lnk'));$s.TargetPath=";
    command += target;
    command += ";$s.WorkingDirectory=";
    command += folder;
    command += ";$s.Description='Lumo Price Manager';$s.Save();";
    command += "$m=[Environment]::GetFolderPath('Programs');"
               "$s2=$w.CreateShortcut((Join-Path $m 'Lumo Price Manager.lnk'));$s2.TargetPath=";
    command += target;
    command += ";$s2.WorkingDirectory=";
    command += folder;
    command += ";$s2.Description='Lumo Price Manager';$s2.Save();";
    return command;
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
