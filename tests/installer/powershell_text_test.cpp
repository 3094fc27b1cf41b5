#include <gtest/gtest.h>

#include "fixture.hpp"
#include "powershell_text.hpp"

using namespace installer;
using installer_test::fixture;

namespace {
const std::string oneil_folder = "C:\\Users\\O'Neil\\AppData\\Local\\Programs\\Lumo Price Manager";
const std::string oneil_exe = oneil_folder + "\\Lumo Price Manager.exe";
}  // namespace

TEST(PowerShellText, QuotingDoublesEveryQuoteCharacter) {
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

TEST(PowerShellText, ShortcutCommandMatchesTheFixture) {
    EXPECT_EQ(shortcut_command(oneil_exe, oneil_folder), fixture("shortcut-command-oneil.txt"));
}

TEST(PowerShellText, SuccessMessageHasSixLfLinesWithTheFolderUnchanged) {
    const std::string message = success_message(oneil_folder);
    EXPECT_EQ(message.find('\r'), std::string::npos);
    EXPECT_NE(message.back(), '\n');
    std::vector<std::string> lines;
    std::size_t start = 0;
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
    EXPECT_NE(command.find("\nC:\\Users\\O''Neil\\AppData"), std::string::npos);
}

TEST(PowerShellText, FolderErrorCommandMatchesTheFixture) {
    EXPECT_EQ(folder_error_command(), fixture("folder-error-command.txt"));
}
