/*
 * Checks how text becomes a PowerShell string literal, and how commands and argument lists are
 * built around it. Between apostrophes PowerShell leaves `$c` and double quotes alone, so only
 * characters that can end the literal are doubled.
 */
#include <gtest/gtest.h>

#include "winargs/powershell.hpp"

using namespace winargs;

// With a single U+2019 in `x’;calc;’` the literal would end after x and calc would run as a
// command; doubled, it stays text.
TEST(PowerShell, QuotingDoublesEveryQuoteCharacter) {
  struct Case {
    const char* text;
    const char* quoted;
  };
  // U+2018 to U+201B end a single-quoted string as the apostrophe does; their
  // neighbours U+2017 and U+201C, and a cut-off sequence, do not.
  const Case cases[] = {
      {"C:\\Users\\O'Neil", "'C:\\Users\\O''Neil'"},
      {"", "''"},
      {"''", "''''''"},
      {"a \"b\" $c", "'a \"b\" $c'"},
      {"O\u2018Neil", "'O\u2018\u2018Neil'"},
      {"C:\\Users\\O\u2019Neil", "'C:\\Users\\O\u2019\u2019Neil'"},
      {"O\u201ANeil", "'O\u201A\u201ANeil'"},
      {"O\u201BNeil", "'O\u201B\u201BNeil'"},
      {"'\u2018\u2019\u201A\u201B", "'''\u2018\u2018\u2019\u2019\u201A\u201A\u201B\u201B'"},
      {"x\u2019;calc;\u2019", "'x\u2019\u2019;calc;\u2019\u2019'"},
      {"\u2017\u201C\u201D", "'\u2017\u201C\u201D'"},
      {"\u0645\u0647\u062F\u06CC", "'\u0645\u0647\u062F\u06CC'"},
      {"cut \xE2\x80", "'cut \xE2\x80'"},
  };
  for (const Case& c : cases) EXPECT_EQ(quoted_for_powershell(c.text), c.quoted) << c.text;
}

// The comma in `a, b` stays within its literal; only the one between literals separates the
// arguments of Show.
TEST(PowerShell, MessageBoxQuotesEachTextAndSeparatesThemByCommas) {
  EXPECT_EQ(message_box_command({"O'Neil"}),
            "Add-Type -AssemblyName PresentationFramework; [System.Windows.MessageBox]::Show('O''Neil')");
  EXPECT_EQ(message_box_command({"a, b", "Title"}),
            "Add-Type -AssemblyName PresentationFramework; [System.Windows.MessageBox]::Show('a, b','Title')");
}

// PowerShell takes everything after -Command as script text, so an option placed behind it would
// not be read as one.
TEST(PowerShell, TheCommandIsTheLastArgument) {
  EXPECT_EQ(powershell_arguments("Get-Date; exit 1"),
            (std::vector<std::string>{"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", "Get-Date; exit 1"}));
}
