// The helper's settings file: the keys it reads, the lines it skips, and whom it trusts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "network/store_settings.h"

using namespace network;

namespace {

TEST(StoreSettings, ReadsItsKeysSkipsBadLinesAndIgnoresOthers) {
  StoreSettings s;
  s.root = "/var/lib/corridor";
  std::vector<std::string> complaints;
  parseStoreSettings("# the menu store\n"
                     "\n"
                     "root = /srv/menus\r\n"
                     "  policy=open  \n"
                     "admin_group = menuadm\n"
                     "graphics = kitty\n"    // another program's setting
                     "this is no setting\n"  // line 7
                     "= value\n"             // line 8
                     "root = relative/dir\n" // line 9: the earlier root stays
                     "policy = loose\n",     // line 10: the earlier policy stays
                     "/etc/corridor.conf", s, complaints);
  EXPECT_EQ(s.root, "/srv/menus");
  EXPECT_EQ(s.policy, StorePolicyKind::Open);
  EXPECT_EQ(s.adminGroup, "menuadm");
  ASSERT_EQ(complaints.size(), 4u);
  // rfind with position 0 matches at the start only, so this asks whether the complaint begins
  // with the file name and line number.
  EXPECT_EQ(complaints[0].rfind("/etc/corridor.conf:7: ", 0), 0u) << complaints[0];
  EXPECT_EQ(complaints[1].rfind("/etc/corridor.conf:8: ", 0), 0u) << complaints[1];
  EXPECT_EQ(complaints[2].rfind("/etc/corridor.conf:9: ", 0), 0u) << complaints[2];
  EXPECT_EQ(complaints[3].rfind("/etc/corridor.conf:10: ", 0), 0u) << complaints[3];
  EXPECT_NE(complaints[3].find("policy: bad value loose; using open"), std::string::npos) << complaints[3];
}

TEST(StoreSettings, ABadPolicyNeverOpensTheStore) {
  StoreSettings s;
  std::vector<std::string> complaints;
  // Values match exactly: neither the capital letter nor the trailing word may pass for "open".
  parseStoreSettings("policy = Open\npolicy = open please\n", "f", s, complaints);
  EXPECT_EQ(s.policy, StorePolicyKind::Guarded);
  EXPECT_EQ(complaints.size(), 2u);
}

// Only a file that root alone can change is trusted; a missing one leaves the defaults.
TEST(StoreSettings, TrustsOnlyAFileOnlyRootCanChange) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/store-settings-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  // mkdtemp writes the real name into pattern, so dir is copied only after it.
  const std::string dir = pattern, path = dir + "/corridor.conf";
  StoreSettings s;
  s.root = "/default";
  std::vector<std::string> complaints;
  std::string error;
  EXPECT_TRUE(readStoreSettingsFile(path, s, complaints, error));
  EXPECT_EQ(s.root, "/default");

  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // read.
  std::ofstream(path) << "root = /srv/menus\n";
  chmod(path.c_str(), 0644);
  // The file belongs to whoever runs the test, so the same 0644 file is accepted for root and
  // refused for others.
  bool byRoot = geteuid() == 0;
  EXPECT_EQ(readStoreSettingsFile(path, s, complaints, error), byRoot) << error;
  EXPECT_EQ(s.root, byRoot ? "/srv/menus" : "/default");
  if (byRoot) {
    s.root = "/default";
    // 0664 adds write for the group alone, 0646 below for others alone; either bit must be enough
    // for a refusal.
    chmod(path.c_str(), 0664);
    EXPECT_FALSE(readStoreSettingsFile(path, s, complaints, error));
    EXPECT_NE(error.find("not trusted"), std::string::npos) << error;
    chmod(path.c_str(), 0646);
    EXPECT_FALSE(readStoreSettingsFile(path, s, complaints, error));
    EXPECT_EQ(s.root, "/default");
  }
  fs::remove_all(dir);
}

}  // namespace
