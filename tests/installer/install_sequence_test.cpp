/*
 * Runs the whole install sequence against a recording platform that performs nothing and notes
 * each call as one line of text. A test first sets what the platform reports, such as variables,
 * shell folders and failures, then calls install, then compares the recorded calls, launches and
 * written files. The expected lines are built from shared constants and helpers, so a change to a
 * step's wording or order is made there and reaches every test. Longer texts, the PowerShell
 * commands and the uninstall script, are compared with fixture files.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "install_sequence.hpp"
#include "recording_platform.hpp"

using installer::install;
using installer::LaunchResult;
using installer_test::fixture;
using installer_test::RecordingPlatform;

namespace {

// The apostrophe is deliberate test data: it would end a single-quoted PowerShell string early, so
// the fixtures for this home show how the path has to be quoted. The constants below build on one
// another and must stay in this order.
const std::string home = "C:\\Users\\O'Neil";
const std::string folder = home + "\\AppData\\Local\\Programs\\Lumo Price Manager";
const std::string exe = folder + "\\Lumo Price Manager.exe";
const std::string script = folder + "\\Uninstall Lumo Price Manager.cmd";
const std::string key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\LumoPriceManager";

// No failure is set here, so install runs to its end; tests that need a failure add it to the
// returned copy.
RecordingPlatform oneil_platform() {
  RecordingPlatform platform;
  platform.variables = {
      {"LOCALAPPDATA", home + "\\AppData\\Local"}, {"USERPROFILE", home}, {"APPDATA", home + "\\AppData\\Roaming"}};
  // The default layout: the shell's folders are where the profile's variables point.
  platform.shell_folders = {{installer::ShellFolder::desktop, home + "\\Desktop"},
                            {installer::ShellFolder::start_menu_programs,
                             home + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"}};
  return platform;
}

// Arguments are joined with "|", so a wrong split between them shows in the comparison. The empty
// text after "in=" means no working directory was given.
std::string powershell(const std::string& command) {
  return "run powershell.exe [-NoProfile|-ExecutionPolicy|Bypass|-Command|" + command + "] wait hidden in=";
}

// Where a reg run's arguments hold the value's name and data: add KEY /v NAME /t REG_SZ /d DATA /f.
constexpr std::size_t reg_value_name_at = 3;
// Counted from 0: add 0, KEY 1, /v 2, NAME 3, /t 4, REG_SZ 5, /d 6, DATA 7. Both positions must
// change together with the argument order in reg_add.
constexpr std::size_t reg_value_data_at = 7;

// The data the sequence wrote into one value of the uninstall entry; "" when it wrote none.
std::string registered_value(const RecordingPlatform& platform, const std::string& name) {
  // The first matching launch wins. at() throws on a reg launch with too few arguments, which
  // fails the test instead of reading past the end.
  for (const installer::ProgramLaunch& launch : platform.launches)
    if (launch.program == "reg" && launch.arguments.at(reg_value_name_at) == name)
      return launch.arguments.at(reg_value_data_at);
  return "";
}

std::string reg_add(const std::string& name, const std::string& data) {
  return "run reg [add|" + key + "|/v|" + name + "|/t|REG_SZ|/d|" + data + "|/f] wait shown in=";
}

const std::string create_folder_call = "create folders " + folder + " 0755";
const std::string read_app_call = "read embedded app.exe";
const std::string taskkill_call = "run taskkill [/F|/IM|Lumo Price Manager.exe] wait shown in=";
const std::string write_exe_call = "write " + exe + " 0755";
const std::string write_script_call = "write " + script + " 0644";

// The order matters. The embedded program is read before taskkill, so a missing one leaves a
// running copy alone; taskkill comes before the write because Windows does not let a running
// executable be overwritten. The installed program is started without waiting, or the success
// message would be held back until the user quit it.
std::vector<std::string> full_sequence() {
  return {
      create_folder_call,
      read_app_call,
      taskkill_call,
      write_exe_call,
      write_script_call,
      powershell(fixture("shortcut-command-oneil.txt")),
      reg_add("DisplayName", "Lumo Price Manager"),
      reg_add("DisplayVersion", "1.5.0"),
      reg_add("Publisher", "Lumo Software"),
      reg_add("InstallLocation", folder),
      reg_add("DisplayIcon", exe),
      reg_add("UninstallString", script),
      "run " + exe + " [] no-wait shown in=" + folder,
      powershell(fixture("success-command-oneil.txt")),
  };
}

}  // namespace

TEST(InstallSequence, RunsEveryStepInOrderWithExactArguments) {
  RecordingPlatform platform = oneil_platform();
  install(platform);
  EXPECT_EQ(platform.calls, full_sequence());
  EXPECT_EQ(platform.written_files[exe], *platform.embedded_app);
  // Compares the whole script, whereas the shortcut test further down looks only for its two
  // delete lines.
  EXPECT_EQ(platform.written_files[script], fixture("uninstall-oneil.cmd"));
}

// LOCALAPPDATA wins when it has text, and an empty value counts the same as an unset one. The
// fallback puts Programs directly under USERPROFILE, without AppData\Local, and with neither
// variable the path is relative. A trailing backslash is not doubled.
TEST(InstallSequence, InstallFolderFollowsTheEnvironment) {
  struct Case {
    const char* local_app_data;
    const char* user_profile;
    const char* expected_folder;
  };
  const Case cases[] = {
      {"D:\\Data\\Local", "C:\\Users\\Ana", "D:\\Data\\Local\\Programs\\Lumo Price Manager"},
      {"D:\\Data\\Local\\", "", "D:\\Data\\Local\\Programs\\Lumo Price Manager"},
      {"", "C:\\Users\\Ana", "C:\\Users\\Ana\\Programs\\Lumo Price Manager"},
      {nullptr, "C:\\Users\\Ana", "C:\\Users\\Ana\\Programs\\Lumo Price Manager"},
      {"", "", "Programs\\Lumo Price Manager"},
      {nullptr, nullptr, "Programs\\Lumo Price Manager"},
  };
  for (const Case& c : cases) {
    RecordingPlatform platform;
    // A null leaves the variable out altogether, while "" sets it to empty, so the two cases stay
    // distinct.
    if (c.local_app_data) platform.variables["LOCALAPPDATA"] = c.local_app_data;
    if (c.user_profile) platform.variables["USERPROFILE"] = c.user_profile;
    install(platform);
    ASSERT_FALSE(platform.calls.empty());
    EXPECT_EQ(platform.calls.front(), std::string("create folders ") + c.expected_folder + " 0755");
    // The registered location must be the folder that was created, not a path worked out a second
    // time in another way.
    EXPECT_EQ(registered_value(platform, "InstallLocation"), c.expected_folder);
  }
}

// The paths reported by the shell take precedence over the profile variables; those serve only
// when the shell gives nothing.
TEST(InstallSequence, ScriptDeletesTheShortcutsWhereTheShellKeepsTheFolders) {
  struct Case {
    const char* what;
    const char* desktop;  // as the shell reports it; "" when it cannot say
    const char* programs;
    const char* desktop_link;
    const char* menu_link;
  };
  const Case cases[] = {
      {"both moved",
       "D:\\OneDrive\\Desktop\\",
       "\\\\server\\roam\\Start Menu\\Programs",
       "D:\\OneDrive\\Desktop\\Lumo Price Manager.lnk",
       "\\\\server\\roam\\Start Menu\\Programs\\Lumo Price Manager.lnk"},
      {"the shell cannot say: the profile's default layout",
       "",
       "",
       "E:\\Profile\\Desktop\\Lumo Price Manager.lnk",
       "F:\\Roam\\Microsoft\\Windows\\Start Menu\\Programs\\Lumo Price Manager.lnk"},
  };
  for (const Case& c : cases) {
    RecordingPlatform platform;
    // Each variable points to a different drive, so a path built from the wrong one cannot match
    // by chance. The trailing backslash of USERPROFILE must not turn up twice in the desktop link.
    platform.variables = {{"LOCALAPPDATA", "D:\\Local"}, {"USERPROFILE", "E:\\Profile\\"}, {"APPDATA", "F:\\Roam"}};
    // An empty string in the case leaves the folder out of the map, which is how the platform is
    // told that the shell cannot say.
    if (*c.desktop) platform.shell_folders[installer::ShellFolder::desktop] = c.desktop;
    if (*c.programs) platform.shell_folders[installer::ShellFolder::start_menu_programs] = c.programs;
    install(platform);
    const std::string& written =
        platform.written_files["D:\\Local\\Programs\\Lumo Price Manager\\Uninstall Lumo Price Manager.cmd"];
    // The search includes the opening and closing quotes, so a longer or shorter path does not
    // match.
    EXPECT_NE(written.find(std::string("del /Q \"") + c.desktop_link + "\" >nul"), std::string::npos) << c.what;
    EXPECT_NE(written.find(std::string("del /Q \"") + c.menu_link + "\" >nul"), std::string::npos) << c.what;
  }
}

// Nothing is read, killed or written after the folder fails; the error box is the last call.
TEST(InstallSequence, FolderFailureShowsOnlyTheFolderErrorBox) {
  RecordingPlatform platform = oneil_platform();
  platform.failing_folders.insert(folder);
  install(platform);
  EXPECT_EQ(platform.calls,
            (std::vector<std::string>{create_folder_call, powershell(fixture("folder-error-command.txt"))}));
}

TEST(InstallSequence, MissingEmbeddedFileEndsWithoutAMessage) {
  RecordingPlatform platform = oneil_platform();
  platform.embedded_app.reset();
  install(platform);
  EXPECT_EQ(platform.calls, (std::vector<std::string>{create_folder_call, read_app_call}));
}

// The failed write is itself recorded, and taskkill has already run by then, so a running copy is
// closed even though nothing new is installed. No message follows, unlike the folder failure.
TEST(InstallSequence, ExecutableWriteFailureStopsEverythingAfterIt) {
  RecordingPlatform platform = oneil_platform();
  platform.failing_writes.insert(exe);
  install(platform);
  EXPECT_EQ(platform.calls,
            (std::vector<std::string>{create_folder_call, read_app_call, taskkill_call, write_exe_call}));
}

// The recorder notes a call whether or not it succeeds, so the expected list is the same full
// sequence as for a clean run.
TEST(InstallSequence, EveryOtherFailureIsIgnored) {
  RecordingPlatform platform = oneil_platform();
  platform.failing_writes.insert(script);
  // LaunchResult holds started, then exit_code: {false, 0} is a program that never started, {true,
  // 1} one that ran and reported failure. Both kinds must be passed over.
  platform.launch_results["taskkill"] = LaunchResult{false, 0};
  platform.launch_results["reg"] = LaunchResult{true, 1};
  platform.launch_results["powershell.exe"] = LaunchResult{false, 0};
  platform.launch_results[exe] = LaunchResult{false, 0};
  install(platform);
  EXPECT_EQ(platform.calls, full_sequence());
}

// Covers both places where PowerShell runs: the shortcut and success steps of a full run, and the
// error box after a folder failure, which must be neither retried nor followed by another step.
TEST(InstallSequence, NoPowerShellOutcomeChangesALaterStep) {
  const LaunchResult outcomes[] = {{true, 0}, {true, 1}, {true, -1}, {false, 0}};
  for (const LaunchResult& outcome : outcomes) {
    RecordingPlatform platform = oneil_platform();
    platform.launch_results["powershell.exe"] = outcome;
    install(platform);
    EXPECT_EQ(platform.calls, full_sequence()) << outcome.started << " " << outcome.exit_code;

    // A second platform is needed because the first already holds the calls of the full run.
    RecordingPlatform blocked = oneil_platform();
    blocked.failing_folders.insert(folder);
    blocked.launch_results["powershell.exe"] = outcome;
    install(blocked);
    EXPECT_EQ(blocked.calls,
              (std::vector<std::string>{create_folder_call, powershell(fixture("folder-error-command.txt"))}));
  }
}
