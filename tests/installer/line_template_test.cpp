/*
 * Runs one table of templates through `filled` with the same two values, including templates whose
 * braces name nothing or never close, and prints the template when a result differs.
 */
#include <gtest/gtest.h>

#include "line_template.hpp"

using installer::filled;

TEST(LineTemplate, FillsEachNamedHoleOnceAndLeavesTheRest) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"del /Q \"{path}\" >nul", "del /Q \"C:\\{a}\\x\" >nul"},  // a value is not searched for holes
      {"{path}{other}{path}", "C:\\{a}\\xOC:\\{a}\\x"},
      {"{unknown} {path}", "{unknown} C:\\{a}\\x"},
      {"{{path}}", "{C:\\{a}\\x}"},
      {"no holes", "no holes"},
      {"open {path", "open {path"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(filled(c.text, {{"path", "C:\\{a}\\x"}, {"other", "O"}}), c.expected) << c.text;
}
