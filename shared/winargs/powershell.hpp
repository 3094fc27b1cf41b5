// What the host and the installer hand to PowerShell: its fixed arguments, and the
// single-quoted strings and message box of their commands.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace winargs {

inline constexpr std::string_view powershell_program = "powershell.exe";

// PowerShell's arguments around one command: no profile and no execution policy in the way.
std::vector<std::string> powershell_arguments(std::string_view command);

// Encloses text in single quotes with every quote character inside doubled: the
// apostrophe and the typographic single quotes U+2018 to U+201B.
std::string quoted_for_powershell(std::string_view text);

// Shows WPF's message box with the texts (the message, then the title if there is one),
// each single-quoted.
std::string message_box_command(std::initializer_list<std::string_view> texts);

}  // namespace winargs
