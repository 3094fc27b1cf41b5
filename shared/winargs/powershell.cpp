#include "powershell.hpp"

namespace winargs {

std::vector<std::string> powershell_arguments(std::string_view command) {
  return {"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", std::string(command)};
}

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

std::string message_box_command(std::initializer_list<std::string_view> texts) {
  std::string command = "Add-Type -AssemblyName PresentationFramework; ";
  command += "[System.Windows.MessageBox]::Show(";
  for (const std::string_view& text : texts) {
    if (&text != texts.begin()) command += ',';
    command += quoted_for_powershell(text);
  }
  command += ')';
  return command;
}

}  // namespace winargs
