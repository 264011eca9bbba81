// Where cordo finds the store's helper and what it tells it: a development store over the root
// the environment names, or, where packaging installed the helper setgid and root's, the guarded
// host's root from the settings file whatever the environment says.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "cordo/cordo_settings.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The tests check how settings are chosen from three sources: the environment, a settings file,
// and the owner and mode of the installed store helper. The fixture builds a scratch installation
// in a temporary folder and passes readSettings a lookup over its own map, so the real environment
// plays no part. A helper that is root's and setgid makes a guarded host, where the file decides
// root and shell settings; otherwise the environment goes before the file. Tests change the map,
// the file or the helper and then read again. Two table tests cover leaving the menu and parsing
// the command line, which need no fixture.
class CordoSettingsTest : public ::testing::Test {
 protected:
  // The scripts get mode 0700, so the helper is not setgid and every test starts as a development
  // host. No corridor.conf is written here; a test that needs one writes it. The folder menus is a
  // second possible root, which lets a test tell the file's choice from that of the environment.
  void SetUp() override {
    for (const char* d : {"bin/network", "root", "net", "menus"}) fs::create_directories(top / d);
    for (const char* p : {"bin/corridor", "bin/network/logout", "bin/network/corridor-store", "net/logout"}) {
      std::ofstream(top / p) << "#!/bin/sh\n";
      fs::permissions(top / p, fs::perms::owner_all);
    }
    env = {{"CORDO_ROOT", (top / "root").string()}, {"CORDO_NETWORK", (top / "net").string()}};
  }
  // Each call looks at the map and the file afresh, so a test can change either between two reads.
  // A name missing from the map comes back as nullopt, which keeps unset apart from set but empty.
  cordo::SettingsRead read() {
    return cordo::readSettings(
        [this](const std::string& name) -> std::optional<std::string> {
          auto it = env.find(name);
          return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
        },
        (top / "bin").string(), (top / "corridor.conf").string());
  }
  std::string helper() const { return (top / "bin/network/corridor-store").string(); }

  // The folder must be declared before top, which is initialised from its path.
  corridor::testing::TempFolder folder{"cordo-settings"};
  fs::path top = folder.path();
  std::map<std::string, std::string> env;
};

TEST_F(CordoSettingsTest, ADevelopmentStoreServesTheRootOfTheEnvironmentOpenUnlessToldOtherwise) {
  const std::string root = (top / "root").string();
  struct Case {
    std::optional<std::string> policy;
    std::string passed;
    std::string warning;
  };
  // The last case shows that an unknown policy does not stop the start: the helper is given open,
  // and a warning names the rejected value.
  const Case cases[] = {
      {std::nullopt, "open", ""},
      {"guarded", "guarded", ""},
      {"open", "open", ""},
      {"strict", "open", "CORDO_POLICY: strict is neither open nor guarded; using open"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.policy.value_or("unset"));
    // The map lives on from case to case, so the unset case has to erase the name for its result
    // not to depend on its place in the table.
    if (k.policy) env["CORDO_POLICY"] = *k.policy;
    else env.erase("CORDO_POLICY");
    auto r = read();
    ASSERT_TRUE(r.settings) << r.fatal;
    EXPECT_FALSE(r.settings->guardedHost);
    EXPECT_EQ(r.settings->storeCommand,
              (std::vector<std::string>{helper(), "--fd", "3", "--root", root, "--policy", k.passed}));
    EXPECT_EQ(r.settings->networkDir, (top / "net").string());
    // Comparing the whole list also catches a warning that nobody expected.
    EXPECT_EQ(r.warnings, k.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.warning});
  }

  // This comes last because it breaks the scratch installation: without the helper there are no
  // settings at all, only a fatal message.
  fs::remove(helper());
  auto missing = read();
  EXPECT_FALSE(missing.settings);
  EXPECT_NE(missing.fatal.find("corridor-store is not installed beside cordo"), std::string::npos) << missing.fatal;
}

// What a login may do besides the menu; a value that cannot be read takes the stricter choice.
TEST_F(CordoSettingsTest, TheShellSettingsOfADevelopmentHostComeFromTheEnvironment) {
  // The default shell depends on the machine running the test, so the expected value is worked out
  // here from whether /bin/bash exists.
  const std::string bash = fs::exists("/bin/bash") ? "/bin/bash" : "/bin/sh";
  struct Case {
    std::map<std::string, std::string> given;
    std::string shell;
    bool allow;
    cordo::LeaveAction leave;
    std::string warning;
  };
  // With nothing set, commands are allowed and leaving depends on the invocation. The values are
  // matched exactly: "No" with a capital is not recognised, and the result is no with a warning.
  // Likewise "exit" falls back to logout rather than to ByInvocation, the default for an unset
  // value.
  const Case cases[] = {
      {{}, bash, true, cordo::LeaveAction::ByInvocation, ""},
      {{{"CORDO_COMMAND_SHELL", "/bin/sh"}, {"CORDO_ALLOW_COMMANDS", "no"}, {"CORDO_ON_LEAVE", "shell"}},
       "/bin/sh", false, cordo::LeaveAction::Shell, ""},
      {{{"CORDO_ON_LEAVE", "logout"}, {"CORDO_ALLOW_COMMANDS", "yes"}}, bash, true, cordo::LeaveAction::Logout, ""},
      {{{"CORDO_COMMAND_SHELL", "sh"}}, bash, true, cordo::LeaveAction::ByInvocation,
       "CORDO_COMMAND_SHELL: sh is not a program; using " + bash},
      {{{"CORDO_ALLOW_COMMANDS", "No"}}, bash, false, cordo::LeaveAction::ByInvocation,
       "CORDO_ALLOW_COMMANDS: No is neither yes nor no; using no"},
      {{{"CORDO_ON_LEAVE", "exit"}}, bash, true, cordo::LeaveAction::Logout,
       "CORDO_ON_LEAVE: exit is neither shell nor logout; using logout"},
  };
  const auto plain = env;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.warning);
    // Starting again from the saved copy keeps one case's variables out of the next. The insert
    // below does not replace names already present, so a case cannot use it to change CORDO_ROOT
    // or CORDO_NETWORK.
    env = plain;
    env.insert(k.given.begin(), k.given.end());
    auto r = read();
    ASSERT_TRUE(r.settings) << r.fatal;
    EXPECT_EQ(r.settings->shell.commandShell, k.shell);
    EXPECT_EQ(r.settings->shell.allowCommands, k.allow);
    EXPECT_EQ(r.settings->shell.onLeave, k.leave);
    EXPECT_EQ(r.warnings, k.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.warning});
  }
}

TEST(CordoLeaving, StartsTheShellForALoginUnlessTheSettingsSayOtherwise) {
  using cordo::LeaveAction;
  struct Case {
    bool allow;
    LeaveAction leave;
    bool login, shell;
  };
  // Forbidding commands outweighs everything, even an explicit Shell. Otherwise Shell and Logout
  // decide by themselves, and only ByInvocation looks at whether this is a login.
  const Case cases[] = {
      {true, LeaveAction::ByInvocation, true, true},   {true, LeaveAction::ByInvocation, false, false},
      {true, LeaveAction::Shell, false, true},         {true, LeaveAction::Logout, true, false},
      {false, LeaveAction::ByInvocation, true, false}, {false, LeaveAction::Shell, true, false},
  };
  for (const auto& k : cases)
    EXPECT_EQ(cordo::leavingStartsShell({"/bin/sh", k.allow, k.leave}, k.login), k.shell)
        << k.allow << " " << static_cast<int>(k.leave) << " " << k.login;
}

TEST(CordoInvocation, NamesLoginShellsAndCommands) {
  using cordo::InvocationKind;
  struct Case {
    std::string argv0;
    std::vector<std::string> args;
    InvocationKind kind;
    bool login;
    std::string command;
  };
  // A -c command that is nothing but cordo, with or without a path and surrounding blanks, runs
  // the menu and leaves the command empty. Anything more, such as "/usr/bin/cordo; rm x" or
  // "cordo2", is passed on unchanged as a command. A login is marked by a leading dash in argv0 or
  // by -l, and -l combined with -c keeps that mark.
  const Case cases[] = {
      {"-cordo", {}, InvocationKind::RunMenu, true, ""},
      {"cordo", {}, InvocationKind::RunMenu, false, ""},
      {"cordo", {"-l"}, InvocationKind::RunMenu, true, ""},
      {"cordo", {"-c", "scp -t /tmp"}, InvocationKind::RunCommand, false, "scp -t /tmp"},
      {"cordo", {"-l", "-c", "ls"}, InvocationKind::RunCommand, true, "ls"},
      {"cordo", {"-c", "cordo"}, InvocationKind::RunMenu, false, ""},
      {"cordo", {"-c", " /usr/bin/cordo "}, InvocationKind::RunMenu, false, ""},
      {"cordo", {"-c", "/usr/bin/cordo; rm x"}, InvocationKind::RunCommand, false, "/usr/bin/cordo; rm x"},
      {"cordo", {"-c", "cordo2"}, InvocationKind::RunCommand, false, "cordo2"},
      {"cordo", {"--version"}, InvocationKind::ShowVersion, false, ""},
      {"cordo", {"-c"}, InvocationKind::UsageError, false, ""},
  };
  for (const auto& k : cases) {
    // The check for an empty list is needed because back() on an empty vector is undefined.
    SCOPED_TRACE(k.argv0 + " " + (k.args.empty() ? "" : k.args.back()));
    auto i = cordo::parseInvocation(k.argv0, k.args);
    EXPECT_EQ(i.kind, k.kind);
    EXPECT_EQ(i.loginShell, k.login);
    EXPECT_EQ(i.command, k.command);
  }
}

TEST_F(CordoSettingsTest, AGuardedHostTakesItsRootFromTheSettingsFileAndIgnoresTheEnvironment) {
  if (getuid() != 0) GTEST_SKIP() << "only root can install the helper as packaging does";
  ASSERT_EQ(chown(helper().c_str(), 0, 0), 0);
  // The mode is set after the owner because Linux clears the setgid bit of an executable when its
  // owner is changed. 02755 is setgid plus 0755.
  ASSERT_EQ(chmod(helper().c_str(), 02755), 0);
  const std::string menus = (top / "menus").string();
  std::ofstream(top / "corridor.conf") << "# the host's settings\nroot = " << menus << "\npolicy = guarded\n";
  // The mode is set outright so that the umask cannot decide whether the file is accepted; further
  // down, write permission for others is enough to have it refused.
  fs::permissions(top / "corridor.conf", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                             fs::perms::others_read);
  env["CORDO_POLICY"] = "open";

  auto r = read();
  ASSERT_TRUE(r.settings) << r.fatal;
  EXPECT_TRUE(r.settings->guardedHost);
  EXPECT_EQ(r.settings->root, menus);
  // Neither root nor policy is on the command line here, unlike on a development host, where both
  // are passed to the helper.
  EXPECT_EQ(r.settings->storeCommand, (std::vector<std::string>{helper(), "--fd", "3"}));
  EXPECT_EQ(r.settings->networkDir, (top / "bin/network").string()) << "the built-in network commands";
  EXPECT_EQ(r.settings->drives.root('F'), top.string()) << "F: is the parent of the guarded root";
  EXPECT_EQ(r.warnings, std::vector<std::string>{});

  // The administrator may name the host's own network commands there, and only there.
  fs::create_directories(top / "site-net");
  std::ofstream(top / "corridor.conf", std::ios::app) << "network = " << (top / "site-net").string() << "\n";
  // This names a folder that exists, so the variable can lose only because it is ignored, not
  // because its value is unusable.
  env["CORDO_NETWORK"] = (top / "root").string();
  auto site = read();
  ASSERT_TRUE(site.settings) << site.fatal;
  EXPECT_EQ(site.settings->networkDir, (top / "site-net").string());
  // The file now holds two network lines and the later one counts. Since its folder is missing,
  // the result is the built-in folder with one warning, not a return to site-net from the earlier
  // line.
  std::ofstream(top / "corridor.conf", std::ios::app) << "network = " << (top / "missing").string() << "\n";
  auto missing = read();
  ASSERT_TRUE(missing.settings) << missing.fatal;
  EXPECT_EQ(missing.settings->networkDir, (top / "bin/network").string()) << "a missing folder names nothing";
  ASSERT_EQ(missing.warnings.size(), 1u);

  // The shell settings come from the file alone.
  env["CORDO_ALLOW_COMMANDS"] = "yes";
  // The file says no against the yes just put in the environment, so the result shows which of the
  // two was used.
  std::ofstream(top / "corridor.conf", std::ios::app) << "allow_commands = no\non_leave = logout\ncommand_shell = /bin/sh\n";
  auto shell = read();
  ASSERT_TRUE(shell.settings) << shell.fatal;
  EXPECT_FALSE(shell.settings->shell.allowCommands);
  EXPECT_EQ(shell.settings->shell.onLeave, cordo::LeaveAction::Logout);
  EXPECT_EQ(shell.settings->shell.commandShell, "/bin/sh");

  // A settings file that someone else could have changed is not trusted.
  fs::permissions(top / "corridor.conf", fs::perms::others_write, fs::perm_options::add);
  // Refusing the file is fatal on a guarded host: there is no falling back to defaults or to the
  // environment.
  auto untrusted = read();
  EXPECT_FALSE(untrusted.settings);
  EXPECT_NE(untrusted.fatal.find("not trusted"), std::string::npos) << untrusted.fatal;

  // Setgid but not root's is no installed helper.
  ASSERT_EQ(chown(helper().c_str(), 65534, 0), 0);
  // The change of owner has cleared the setgid bit, so it is set again; the owner is then the only
  // thing that differs from an installed helper.
  ASSERT_EQ(chmod(helper().c_str(), 02755), 0);
  // The settings file is still writable by others at this point, yet settings are expected: what
  // is fatal on a guarded host does not stop a development one, and the root comes from the
  // environment.
  auto foreign = read();
  ASSERT_TRUE(foreign.settings) << foreign.fatal;
  EXPECT_FALSE(foreign.settings->guardedHost);
  EXPECT_EQ(foreign.settings->root, (top / "root").string());
}

// Without a guarded store the file gives every setting's default and the environment overrides
// each; a bad line is named by its place.
TEST_F(CordoSettingsTest, ADevelopmentHostReadsTheSettingsFileUnderTheEnvironment) {
  // Run as root, the helper belongs to root but lacks the setgid bit, so this is still a
  // development host.
  if (getuid() != 0) GTEST_SKIP() << "only a file of root's is read";
  const std::string menus = (top / "menus").string(), net = (top / "net").string();
  std::ofstream(top / "corridor.conf") << "root = " << menus << "\npolicy = guarded\ndrive_d = " << net
                                       << "\non_leave = logout\ndrive_e = /no/such/folder\ngrahpics = none\n";
  // SetUp's CORDO_ROOT would hide the root given in the file.
  env.erase("CORDO_ROOT");
  auto fromFile = read();
  ASSERT_TRUE(fromFile.settings) << fromFile.fatal;
  EXPECT_EQ(fromFile.settings->storeCommand,
            (std::vector<std::string>{helper(), "--fd", "3", "--root", menus, "--policy", "guarded"}));
  EXPECT_EQ(fromFile.settings->drives.root('D'), net);
  EXPECT_EQ(fromFile.settings->shell.onLeave, cordo::LeaveAction::Logout);
  const std::string file = (top / "corridor.conf").string();
  EXPECT_EQ(fromFile.warnings,
            (std::vector<std::string>{file + ":6: grahpics: no such setting; ignored",
                                      file + ":5: drive_e: /no/such/folder is not a directory; drive E: not mapped"}));

  // Each of these values differs from the one in the file, so every check below can tell which
  // source won.
  env["CORDO_ROOT"] = (top / "root").string();
  env["CORDO_POLICY"] = "open";
  env["CORDO_ON_LEAVE"] = "shell";
  env["CORDO_DRIVE_D"] = menus;
  auto overridden = read();
  ASSERT_TRUE(overridden.settings) << overridden.fatal;
  EXPECT_EQ(overridden.settings->root, (top / "root").string());
  // The policy is the last argument of the helper's command.
  EXPECT_EQ(overridden.settings->storeCommand.back(), "open");
  EXPECT_EQ(overridden.settings->drives.root('D'), menus);
  EXPECT_EQ(overridden.settings->shell.onLeave, cordo::LeaveAction::Shell);
}

// On a guarded host the environment still chooses a login's own settings, never those that
// guard the host.
TEST_F(CordoSettingsTest, AGuardedHostLetsTheEnvironmentChooseOnlyTheLoginsOwnSettings) {
  if (getuid() != 0) GTEST_SKIP() << "only root can install the helper as packaging does";
  ASSERT_EQ(chown(helper().c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(helper().c_str(), 02755), 0);
  const std::string menus = (top / "menus").string(), net = (top / "net").string();
  std::ofstream(top / "corridor.conf") << "root = " << menus << "\ndrive_d = " << net
                                       << "\ncommand_shell = /bin/sh\nallow_commands = no\non_leave = logout\n";
  // All four variables contradict the file, but only the drive mapping is expected to take effect;
  // the three shell settings stay as the file has them. CORDO_ROOT from SetUp is still set too,
  // and loses to the file's root.
  env["CORDO_DRIVE_D"] = menus;
  env["CORDO_COMMAND_SHELL"] = "/bin/bash";
  env["CORDO_ALLOW_COMMANDS"] = "yes";
  env["CORDO_ON_LEAVE"] = "shell";
  auto r = read();
  ASSERT_TRUE(r.settings) << r.fatal;
  EXPECT_EQ(r.settings->root, menus);
  EXPECT_EQ(r.settings->drives.root('D'), menus);
  EXPECT_EQ(r.settings->shell.commandShell, "/bin/sh");
  EXPECT_FALSE(r.settings->shell.allowCommands);
  EXPECT_EQ(r.settings->shell.onLeave, cordo::LeaveAction::Logout);
  // The shell settings can also be read on their own, without the store's. This second way in must
  // apply the same rule, or a command given with -c could run where the menu's settings forbid it.
  auto shell = cordo::readShellSettings(
      [this](const std::string& name) -> std::optional<std::string> {
        auto it = env.find(name);
        return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
      },
      (top / "bin").string(), (top / "corridor.conf").string());
  ASSERT_TRUE(shell.settings) << shell.fatal;
  EXPECT_FALSE(shell.settings->allowCommands) << "cordo -c reads the same";
}

}  // namespace
