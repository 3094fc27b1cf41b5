/*
 * Pins how a program and its arguments become one Windows command line. Quotes go around an
 * argument that is empty or holds a blank, tab, line feed or quote.
 */
#include <gtest/gtest.h>

#include "winargs/command_line.hpp"

using winargs::command_line;
using winargs::quoted_argument;

// Backslashes double only before a quote, the closing one included: in `x\\" y` two become four
// and a fifth escapes the quote, while those in `\\server\share a` stay.
TEST(CommandLine, QuotesOnlyWhatCommandLineToArgvWWouldSplitOrUnquote) {
  struct Case {
    const char* argument;
    const char* quoted;
  };
  const Case cases[] = {
      {"/F", "/F"},
      {"HKCU\\Software\\x", "HKCU\\Software\\x"},
      {"", "\"\""},
      {"Lumo Price Manager.exe", "\"Lumo Price Manager.exe\""},
      {"tab\there", "\"tab\there\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\"b", "\"a\\\"b\""},
      {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},
      {"C:\\dir\\", "C:\\dir\\"},  // no blank: backslashes stay as they are
      {"x\\\\\" y", "\"x\\\\\\\\\\\" y\""},
      {"\\\\server\\share a", "\"\\\\server\\share a\""},
      {"O'Neil & 50%", "\"O'Neil & 50%\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quoted_argument(c.argument), c.quoted) << c.argument;
}

TEST(CommandLine, JoinsProgramAndArgumentsWithOneBlank) {
  EXPECT_EQ(command_line("taskkill", {"/F", "/IM", "Lumo Price Manager.exe"}),
            "taskkill /F /IM \"Lumo Price Manager.exe\"");
  EXPECT_EQ(command_line("C:\\Users\\Ana\\Lumo Price Manager.exe", {}), "\"C:\\Users\\Ana\\Lumo Price Manager.exe\"");
}
