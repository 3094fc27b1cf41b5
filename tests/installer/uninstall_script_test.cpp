/*
 * Checks the batch script that removes the program, both as whole text and through its two kinds
 * of escaping. A path in a del line stands in quotes and is read by one cmd. The rmdir path is
 * read by the cmd running the script and again by the cmd it starts, so its escaping has to
 * survive both.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "uninstall_script.hpp"

using namespace installer;
using installer_test::fixture;

TEST(UninstallScript, OrdinaryPathsGiveTheFixedTextByteForByte) {
  struct Case {
    std::string home;
    const char* fixture_name;
  };
  const Case cases[] = {
      {"C:\\Users\\O'Neil", "uninstall-oneil.cmd"},
      {"C:\\Users\\\xD9\x85\xD9\x87\xD8\xAF\xDB\x8C", "uninstall-mahdi.cmd"},  // a Persian profile
  };
  for (const Case& c : cases) {
    const std::string script = uninstall_script_text(
        c.home + "\\Desktop\\Lumo Price Manager.lnk",
        c.home + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Lumo Price Manager.lnk",
        c.home + "\\AppData\\Local\\Programs\\Lumo Price Manager");
    EXPECT_EQ(script, fixture(c.fixture_name)) << c.fixture_name;
  }
}

TEST(UninstallScript, ParenthesesBangsAndNonAsciiStayUnescaped) {
  const std::string folder = "C:\\Program Files (x86)\\Wow!\\\xD9\x86\xD8\xB3\xD8\xAE\xD9\x87";
  EXPECT_EQ(escaped_for_quoted_batch_text(folder), folder);
  EXPECT_EQ(escaped_for_nested_unquoted_text(folder), folder);
}

// Inside quotes `&` and `^` are plain text to cmd, but a batch file still expands `%TEMP%` there,
// so only percent signs change.
TEST(UninstallScript, PercentIsDoubledInsideTheDelQuotes) {
  EXPECT_EQ(escaped_for_quoted_batch_text("C:\\Users\\50%TEMP%\\A&B^C\\x.lnk"), "C:\\Users\\50%%TEMP%%\\A&B^C\\x.lnk");
}

// The first cmd turns `^^^&` into `^&`, and the second turns that into `&`. A batch file also
// halves `%%`, so `^^^%%` becomes `^%` and then `%`.
TEST(UninstallScript, RmdirPathIsEscapedForBothInterpreters) {
  struct Case {
    const char* path;
    const char* escaped;
  };
  const Case cases[] = {
      {"A&B", "A^^^&B"},
      {"50%", "50^^^%%"},
      {"%TEMP%", "^^^%%TEMP^^^%%"},
      {"x^y", "x^^^^y"},
      {"O'Neil & Co", "O'Neil ^^^& Co"},
  };
  for (const Case& c : cases) EXPECT_EQ(escaped_for_nested_unquoted_text(c.path), c.escaped) << c.path;
}

TEST(UninstallScript, MetacharacterPathsAreEscapedInTheirLines) {
  const std::string home = "C:\\Users\\O'Neil & 50%";
  const std::string script = uninstall_script_text(home + "\\Desktop\\Lumo Price Manager.lnk",
                                                   home + "\\Start\\Lumo Price Manager.lnk",
                                                   home + "\\Programs\\Lumo Price Manager");
  // A caret is plain text inside quotes, so the first `^"` closes the quotes opened before
  // timeout. From there the path stands unquoted, which is why its `&` needs carets here and none
  // in the del lines.
  const std::string expected =
      "@echo off\r\n"
      "chcp 65001>nul\r\n"
      "taskkill /F /IM \"Lumo Price Manager.exe\" >nul 2>nul\r\n"
      "del /Q \"C:\\Users\\O'Neil & 50%%\\Desktop\\Lumo Price Manager.lnk\" >nul 2>nul\r\n"
      "del /Q \"C:\\Users\\O'Neil & 50%%\\Start\\Lumo Price Manager.lnk\" >nul 2>nul\r\n"
      "reg delete \"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\LumoPriceManager\" /f >nul 2>nul\r\n"
      "cd /d \"%TEMP%\"\r\n"
      "start \"\" cmd /c \"timeout /t 1 >nul & rmdir /s /q ^\"C:\\Users\\O'Neil ^^^& 50^^^%%\\Programs\\Lumo Price "
      "Manager^\"\"\r\n";
  EXPECT_EQ(script, expected);
}
