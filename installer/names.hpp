// Fixed names of the installed program, its files and its uninstall entry.
#pragma once

#include <string_view>

namespace installer {

inline constexpr std::string_view product_name = "Lumo Price Manager";
inline constexpr std::string_view embedded_app_name = "app.exe";
inline constexpr std::string_view executable_file_name = "Lumo Price Manager.exe";
inline constexpr std::string_view uninstaller_file_name = "Uninstall Lumo Price Manager.cmd";
inline constexpr std::string_view shortcut_file_name = "Lumo Price Manager.lnk";
inline constexpr std::string_view setup_title = "Lumo Price Manager Setup";

inline constexpr std::string_view uninstall_key =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\LumoPriceManager";
// The version the list of installed programs shows. It is deliberately not the page's
// own "1.0.5" (header, backups, package): the two numbers are kept apart on purpose, so
// do not align one with the other.
inline constexpr std::string_view display_version = "1.5.0";
inline constexpr std::string_view publisher = "Lumo Software";

// Permission bits handed to the platform; on Windows only the owner-write bit matters.
inline constexpr unsigned folder_permissions = 0755;
inline constexpr unsigned executable_permissions = 0755;
inline constexpr unsigned script_permissions = 0644;

}  // namespace installer
