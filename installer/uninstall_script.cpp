#include "uninstall_script.hpp"

namespace installer {
namespace {

// chcp 65001 makes cmd read the lines after it as UTF-8, the encoding the script is
// written in; otherwise a profile path outside ASCII is read in the console's OEM code
// page and the del and rmdir lines miss their targets.
constexpr std::string_view text_a =
    "@echo off\r\n"
    "chcp 65001>nul\r\n"
    "taskkill /F /IM \"Lumo Price Manager.exe\" >nul 2>nul\r\n"
    "del /Q \"";
constexpr std::string_view text_b =
    "\" >nul 2>nul\r\n"
    "del /Q \"";
constexpr std::string_view text_c =
    "\" >nul 2>nul\r\n"
    "reg delete \"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\LumoPriceManager\" /f >nul 2>nul\r\n"
    "cd /d \"%TEMP%\"\r\n"
    "start \"\" cmd /c \"timeout /t 1 >nul & rmdir /s /q ^\"";
constexpr std::string_view text_d = "^\"\"\r\n";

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

std::string uninstall_script_text(std::string_view desktop_shortcut_path,
                                  std::string_view start_menu_shortcut_path,
                                  std::string_view install_folder) {
    std::string script;
    script += text_a;
    script += escaped_for_quoted_batch_text(desktop_shortcut_path);
    script += text_b;
    script += escaped_for_quoted_batch_text(start_menu_shortcut_path);
    script += text_c;
    script += escaped_for_nested_unquoted_text(install_folder);
    script += text_d;
    return script;
}

}  // namespace installer
