/*
 * Checks the values given to Windows variable names on Linux: some are derived from the fixture's
 * folders, the host or the account, PATH passes through, and others have no value. The tests set
 * real environment variables through the fixture and then compare what WindowsVariable, UserName
 * and HomeFolder return.
 */
#include "runtime/settings/environment.h"

#include <pwd.h>
#include <unistd.h>

#include "tests/runtime/settings/settings_fixture.h"

namespace merix::rt {
namespace {

using EnvironmentTest = SettingsTest;

TEST_F(EnvironmentTest, WindowsNamesTakeTheirMeaningHere) {
  SetVariable("PATH", "/usr/bin:/bin");
  // The Windows names that a Linux environment may well define must not leak through.
  SetVariable("TEMP", "/tmp/otro");
  SetVariable("WINDIR", "/no/usar");
  // The zeroed buffer and the size less one leave a terminator even when the name is truncated.
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  // The name stops at the first dot: "equipo.red" gives "equipo", and a name without dots stays
  // whole.
  std::string short_host = std::string(host).substr(0, std::string(host).find('.'));
  struct Case {
    const char* name;
    std::optional<std::string> expected;
  } cases[] = {
      {"TEMP", PathText(root_ / "share" / "prueba" / "temp")},
      {"tmp", PathText(root_ / "share" / "prueba" / "temp")},
      {"LOCALAPPDATA", PathText(root_ / "share" / "prueba")},
      {"APPDATA", PathText(root_ / "config" / "prueba")},
      {"USERPROFILE", PathText(root_ / "home")},
      {"COMPUTERNAME", short_host},
      {"PATH", "/usr/bin:/bin"},
      {"WINDIR", std::nullopt},
      {"SYSTEMDRIVE", std::nullopt},
      {"CD", std::nullopt},
      {"RANDOM", std::nullopt},
      {"COMSPEC", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowsVariable(c.name), c.expected) << c.name;
  EXPECT_EQ(WindowsVariable("USERNAME"), UserName());
  EXPECT_FALSE(UserName().empty());
  // A missing value becomes "0" and fails the comparison, where stoi would throw on an empty text.
  EXPECT_GE(std::stoi(WindowsVariable("NUMBER_OF_PROCESSORS").value_or("0")), 1);
  EXPECT_EQ(WindowsVariable("OS"), "Linux");
}

TEST_F(EnvironmentTest, WithoutAnAbsoluteHomeTheAccountsFolderServes) {
  const passwd* account = getpwuid(getuid());  // only this thread asks here
  ASSERT_NE(account, nullptr);
  // Copied at once, because getpwuid returns storage that later calls may overwrite.
  const std::string expected = account->pw_dir;
  // HOME unset, empty and relative all fall back to the account's folder.
  for (std::optional<std::string> home : {std::optional<std::string>(), {""}, {"relativo"}}) {
    SetVariable("HOME", home);
    EXPECT_EQ(WindowsVariable("USERPROFILE"), expected) << home.value_or("(sin HOME)");
    EXPECT_EQ(PathText(HomeFolder()), expected);
  }
  EXPECT_EQ(UserName(), getpwuid(geteuid())->pw_name);
}

TEST_F(EnvironmentTest, UnsetOrEmptyVariablesGiveNoValue) {
  SetVariable("PATH", std::nullopt);
  EXPECT_EQ(WindowsVariable("PATH"), std::nullopt);
  // A variable set to nothing counts as unset.
  SetVariable("PATH", "");
  EXPECT_EQ(WindowsVariable("PATH"), std::nullopt);
}

}  // namespace
}  // namespace merix::rt
