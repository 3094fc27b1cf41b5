/*
 * Pins the exact text that `join_path` and `clean_path` return for drive, network-share and
 * relative paths, so a separator too many or too few fails the comparison.
 */
#include <gtest/gtest.h>

#include "path_join.hpp"

using installer::clean_path;
using installer::join_path;

TEST(JoinPath, JoinsWithBackslashSkippingEmptyParts) {
  EXPECT_EQ(join_path({"C:\\Users\\Ana\\AppData\\Local", "Programs", "Lumo Price Manager"}),
            "C:\\Users\\Ana\\AppData\\Local\\Programs\\Lumo Price Manager");
  EXPECT_EQ(join_path({"", "Programs", "Lumo Price Manager"}), "Programs\\Lumo Price Manager");
  EXPECT_EQ(join_path({"C:\\Users\\Ana", "", "Desktop"}), "C:\\Users\\Ana\\Desktop");
  EXPECT_EQ(join_path({"", ""}), "");
}

// A `..` takes away the folder before it, so Ana gives way to Bob. Under a drive root it is
// dropped, and at the start of a relative path it stays.
TEST(JoinPath, CleansTheJoinedPath) {
  struct Case {
    const char* input;
    const char* cleaned;
  };
  const Case cases[] = {
      {"C:\\Users\\Ana\\\\AppData\\", "C:\\Users\\Ana\\AppData"},
      {"C:\\Users\\.\\Ana\\.", "C:\\Users\\Ana"},
      {"C:/Users/Ana/AppData", "C:\\Users\\Ana\\AppData"},
      {"C:\\Users\\Ana\\..\\Bob", "C:\\Users\\Bob"},
      {"C:\\..\\Users", "C:\\Users"},
      {"..\\Programs\\.\\x", "..\\Programs\\x"},
      {"C:\\", "C:\\"},
      {"\\\\server\\share\\\\home\\Ana\\", "\\\\server\\share\\home\\Ana"},
      {"C:\\Users\\O'Neil & Co 50%", "C:\\Users\\O'Neil & Co 50%"},
      {".\\", "."},
  };
  for (const Case& c : cases) EXPECT_EQ(clean_path(c.input), c.cleaned) << c.input;
}

// A part that already ends in a backslash must not get a second one: `C:\` and `Programs` give
// `C:\Programs`.
TEST(JoinPath, RootBaseKeepsItsSeparator) {
  EXPECT_EQ(join_path({"C:\\", "Programs", "Lumo Price Manager"}), "C:\\Programs\\Lumo Price Manager");
  EXPECT_EQ(join_path({"\\\\server\\share", "Programs"}), "\\\\server\\share\\Programs");
}
