/*
 * Compares the PowerShell commands for the shortcut, the success message and the folder error with
 * stored texts. The profile folder holds an apostrophe so that quoting shows in the result, and
 * the success message is also checked by itself, before quoting.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "powershell_text.hpp"

using namespace installer;
using installer_test::fixture;

namespace {
const std::string oneil_folder = "C:\\Users\\O'Neil\\AppData\\Local\\Programs\\Lumo Price Manager";
const std::string oneil_exe = oneil_folder + "\\Lumo Price Manager.exe";
}  // namespace

TEST(PowerShellText, ShortcutCommandMatchesTheFixture) {
  EXPECT_EQ(shortcut_command(oneil_exe, oneil_folder), fixture("shortcut-command-oneil.txt"));
}

TEST(PowerShellText, SuccessMessageHasSixLfLinesWithTheFolderUnchanged) {
  const std::string message = success_message(oneil_folder);
  EXPECT_EQ(message.find('\r'), std::string::npos);
  EXPECT_NE(message.back(), '\n');
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Stores only lines that end in a line feed; the rest is added after the loop, so six lines mean
  // five line feeds.
  for (std::size_t end; (end = message.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(message.substr(start, end - start));
  lines.push_back(message.substr(start));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[3], oneil_folder);
  EXPECT_EQ(lines[4], "");
}

TEST(PowerShellText, SuccessCommandQuotesTheWholeMessage) {
  const std::string command = success_command(oneil_folder);
  EXPECT_EQ(command, fixture("success-command-oneil.txt"));
  // The path follows a real line feed inside the literal, with its apostrophe doubled.
  EXPECT_NE(command.find("\nC:\\Users\\O''Neil\\AppData"), std::string::npos);
}

TEST(PowerShellText, FolderErrorCommandMatchesTheFixture) {
  EXPECT_EQ(folder_error_command(), fixture("folder-error-command.txt"));
}
