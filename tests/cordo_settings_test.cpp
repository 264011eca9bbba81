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

class CordoSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"bin/network", "root", "net", "menus"}) fs::create_directories(top / d);
    for (const char* p : {"bin/corridor", "bin/network/logout", "bin/network/corridor-store", "net/logout"}) {
      std::ofstream(top / p) << "#!/bin/sh\n";
      fs::permissions(top / p, fs::perms::owner_all);
    }
    env = {{"CORDO_ROOT", (top / "root").string()}, {"CORDO_NETWORK", (top / "net").string()}};
  }
  cordo::SettingsRead read() {
    return cordo::readSettings(
        [this](const std::string& name) -> std::optional<std::string> {
          auto it = env.find(name);
          return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
        },
        (top / "bin").string(), (top / "corridor.conf").string());
  }
  std::string helper() const { return (top / "bin/network/corridor-store").string(); }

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
  const Case cases[] = {
      {std::nullopt, "open", ""},
      {"guarded", "guarded", ""},
      {"open", "open", ""},
      {"strict", "open", "CORDO_POLICY: strict is neither open nor guarded; using open"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.policy.value_or("unset"));
    if (k.policy) env["CORDO_POLICY"] = *k.policy;
    else env.erase("CORDO_POLICY");
    auto r = read();
    ASSERT_TRUE(r.settings) << r.fatal;
    EXPECT_FALSE(r.settings->guardedHost);
    EXPECT_EQ(r.settings->storeCommand,
              (std::vector<std::string>{helper(), "--fd", "3", "--root", root, "--policy", k.passed}));
    EXPECT_EQ(r.settings->networkDir, (top / "net").string());
    EXPECT_EQ(r.warnings, k.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.warning});
  }

  fs::remove(helper());
  auto missing = read();
  EXPECT_FALSE(missing.settings);
  EXPECT_NE(missing.fatal.find("corridor-store is not installed beside cordo"), std::string::npos) << missing.fatal;
}

TEST_F(CordoSettingsTest, AGuardedHostTakesItsRootFromTheSettingsFileAndIgnoresTheEnvironment) {
  if (getuid() != 0) GTEST_SKIP() << "only root can install the helper as packaging does";
  ASSERT_EQ(chown(helper().c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(helper().c_str(), 02755), 0);
  const std::string menus = (top / "menus").string();
  std::ofstream(top / "corridor.conf") << "# the host's settings\nroot = " << menus << "\npolicy = guarded\n";
  fs::permissions(top / "corridor.conf", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                             fs::perms::others_read);
  env["CORDO_POLICY"] = "open";

  auto r = read();
  ASSERT_TRUE(r.settings) << r.fatal;
  EXPECT_TRUE(r.settings->guardedHost);
  EXPECT_EQ(r.settings->root, menus);
  EXPECT_EQ(r.settings->storeCommand, (std::vector<std::string>{helper(), "--fd", "3"}));
  EXPECT_EQ(r.settings->networkDir, (top / "bin/network").string()) << "the built-in network commands";
  EXPECT_EQ(r.settings->drives.root('F'), top.string()) << "F: is the parent of the guarded root";
  EXPECT_EQ(r.warnings, std::vector<std::string>{});

  // The administrator may name the host's own network commands there, and only there.
  fs::create_directories(top / "site-net");
  std::ofstream(top / "corridor.conf", std::ios::app) << "network = " << (top / "site-net").string() << "\n";
  env["CORDO_NETWORK"] = (top / "root").string();
  auto site = read();
  ASSERT_TRUE(site.settings) << site.fatal;
  EXPECT_EQ(site.settings->networkDir, (top / "site-net").string());
  std::ofstream(top / "corridor.conf", std::ios::app) << "network = " << (top / "missing").string() << "\n";
  auto missing = read();
  ASSERT_TRUE(missing.settings) << missing.fatal;
  EXPECT_EQ(missing.settings->networkDir, (top / "bin/network").string()) << "a missing folder names nothing";
  ASSERT_EQ(missing.warnings.size(), 1u);

  // A settings file that someone else could have changed is not trusted.
  fs::permissions(top / "corridor.conf", fs::perms::others_write, fs::perm_options::add);
  auto untrusted = read();
  EXPECT_FALSE(untrusted.settings);
  EXPECT_NE(untrusted.fatal.find("not trusted"), std::string::npos) << untrusted.fatal;

  // Setgid but not root's is no installed helper.
  ASSERT_EQ(chown(helper().c_str(), 65534, 0), 0);
  ASSERT_EQ(chmod(helper().c_str(), 02755), 0);
  auto foreign = read();
  ASSERT_TRUE(foreign.settings) << foreign.fatal;
  EXPECT_FALSE(foreign.settings->guardedHost);
  EXPECT_EQ(foreign.settings->root, (top / "root").string());
}

}  // namespace
