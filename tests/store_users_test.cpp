// The guarded store with real Unix users: a root owned by root and the store's group, the helper
// setgid to that group, and users who are not in it. Needs root to make the users; they and
// everything else are removed afterwards.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "store_client.h"
#include "test_accounts.h"

namespace fs = std::filesystem;
using namespace corridor::store;
using storetest::Credentials;
using storetest::StoreProcess;

namespace {

using namespace corridor::testing::two_users;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Credentials credentialsOf(const corridor::testing::TestAccounts& accounts, const char* user) {
  const auto account = accounts.account(user);
  return account ? Credentials{account->uid, account->gid, account->groups} : Credentials{};
}

class StoreUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!corridor::testing::runningAsRoot()) GTEST_SKIP() << "needs root to create the test users and the store's group";
    if (!corridor::testing::reachableByOthers(kSettings)) GTEST_SKIP() << "the build folder is closed to other users";
    // The tests share the accounts and the settings file, and ctest runs tests side by side.
    accounts = std::make_unique<corridor::testing::TestAccounts>(
        std::vector<std::string>{kUserA, kUserB, kAdmin}, std::vector<std::string>{kStoreGroup, kAdminGroup});
    ASSERT_TRUE(accounts->addGroup(kStoreGroup));
    ASSERT_TRUE(accounts->addGroup(kAdminGroup));
    ASSERT_TRUE(accounts->addUser(kUserA));
    ASSERT_TRUE(accounts->addUser(kUserB));
    ASSERT_TRUE(accounts->addUser(kAdmin, {kAdminGroup}));
    a = credentialsOf(*accounts, kUserA);
    b = credentialsOf(*accounts, kUserB);
    admin = credentialsOf(*accounts, kAdmin);
    storeGid = *accounts->groupId(kStoreGroup);

    char pattern[] = "/tmp/store-users-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base = pattern;
    root = base + "/root";
    helper = base + "/corridor-store";
    chmod(base.c_str(), 0755);
    fs::create_directory(root);
    ASSERT_EQ(chown(root.c_str(), 0, storeGid), 0);
    ASSERT_EQ(chmod(root.c_str(), 02770), 0);
    fs::copy_file(std::string(CORRIDOR_BUILD_DIR) + "/corridor-store-testbed", helper);
    ASSERT_EQ(chown(helper.c_str(), 0, storeGid), 0);
    ASSERT_EQ(chmod(helper.c_str(), 02755), 0);
    std::ofstream(kSettings) << "# written by the store's two-user test\nroot = " << root
                             << "\npolicy = guarded\nadmin_group = " << kAdminGroup << "\n";
    chmod(kSettings.c_str(), 0644);
  }
  void TearDown() override {
    if (geteuid() != 0) return;
    if (!base.empty()) fs::remove_all(base);
    fs::remove(kSettings);
    accounts.reset();
  }
  // The helper started by `who`, with arguments and an environment that must not matter.
  std::unique_ptr<StoreProcess> connect(const Credentials& who) {
    return std::make_unique<StoreProcess>(
        helper, std::vector<std::string>{"--fd", "3", "--root", base, "--policy", "open"}, who,
        std::vector<std::string>{"CORDO_ROOT=" + base, "LD_PRELOAD=" + base + "/none.so"}, base + "/stderr");
  }
  // Whether `who`, without the helper, can open `path` at all.
  bool canOpenDirectly(const Credentials& who, const std::string& path) {
    pid_t pid = fork();
    if (pid == 0) {
      if (setgroups(who.groups.size(), who.groups.data()) != 0 || setgid(who.gid) != 0 || setuid(who.uid) != 0)
        _exit(2);
      _exit(open(path.c_str(), O_RDONLY) >= 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  Credentials a, b, admin;
  gid_t storeGid = 0;
  std::unique_ptr<corridor::testing::TestAccounts> accounts;
  std::string base, root, helper;
};

TEST_F(StoreUsers, AUserCannotTouchAnotherUsersMenus) {
  auto storeA = connect(a);
  ASSERT_EQ(storeA->call(Op::Hello), okReply({"CORTST_A", "1"})) << slurp(base + "/stderr");
  EXPECT_EQ(storeA->call(Op::Write, {"CORTST_A.MNU", "a's menu"}), okReply());
  EXPECT_EQ(storeA->call(Op::Write, {"CORTST_A.F", "a's item"}), okReply());
  EXPECT_EQ(storeA->call(Op::ListLock), okReply({""}));
  EXPECT_EQ(storeA->call(Op::ListWrite, {"CORTST_A\r\n"}), okReply());

  // The files are the store's: readable through the helper only.
  struct stat st;
  ASSERT_EQ(stat((root + "/CORTST_A.MNU").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, a.uid);
  EXPECT_EQ(st.st_gid, storeGid);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_FALSE(canOpenDirectly(a, root + "/CORTST_A.MNU"));
  EXPECT_FALSE(canOpenDirectly(b, root + "/CORTST_A.MNU"));

  // The environment and the arguments did not open the store or move it.
  auto storeB = connect(b);
  ASSERT_EQ(storeB->call(Op::Hello), okReply({"CORTST_B", "2"}));
  const Message denied = errorReply(ErrorKind::AccessDenied);
  EXPECT_EQ(storeB->call(Op::Read, {"CORTST_A.MNU"}), denied);
  EXPECT_EQ(storeB->call(Op::Exists, {"cortst_a.mnu"}), denied);
  EXPECT_EQ(storeB->call(Op::Write, {"CORTST_A.MNU", "b's command"}), denied);
  EXPECT_EQ(storeB->call(Op::Delete, {"CORTST_A.*"}), denied);
  EXPECT_EQ(storeB->call(Op::Delete, {"*.*"}), denied);
  EXPECT_EQ(storeB->call(Op::Rename, {"CORTST_A.F", "CORTST_B.F"}), denied);
  EXPECT_EQ(storeB->call(Op::Rename, {"CORTST_B.F", "CORTST_A.G"}), denied);
  EXPECT_EQ(storeB->call(Op::MayActAs, {"CORTST_A"}), denied);
  EXPECT_EQ(storeB->call(Op::List, {"*.*"}), okReply({"userlist.mnu"}));
  EXPECT_EQ(storeB->call(Op::Read, {"USERLIST.MNU"}), okReply({"CORTST_A\r\n"}));
  // The list: B may not take A's name out, only put B's own in.
  EXPECT_EQ(storeB->call(Op::ListLock), okReply({"CORTST_A\r\n"}));
  EXPECT_EQ(storeB->call(Op::ListWrite, {"CORTST_B\r\n"}), denied);
  EXPECT_EQ(storeB->call(Op::ListLock), okReply({"CORTST_A\r\n"}));
  EXPECT_EQ(storeB->call(Op::ListWrite, {"CORTST_A\r\nCORTST_B\r\n"}), okReply());
  // Copying reads A's menus into B's own names; nothing of A's changes.
  EXPECT_EQ(storeB->call(Op::CopyUser, {"CORTST_A"}), okReply());
  EXPECT_EQ(storeB->call(Op::Read, {"CORTST_B.MNU"}), okReply({"a's menu"}));
  EXPECT_EQ(storeB->call(Op::CopyUser, {"CORTST_A"}), denied) << "B has a main menu now";
  EXPECT_EQ(storeA->call(Op::Read, {"CORTST_A.MNU"}), okReply({"a's menu"}));
  EXPECT_EQ(storeA->call(Op::Read, {"CORTST_A.F"}), okReply({"a's item"}));
  EXPECT_EQ(storeA->call(Op::Read, {"CORTST_B.MNU"}), denied);
  ASSERT_EQ(stat((root + "/CORTST_B.MNU").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, b.uid);

  // An administrator works on anyone's menus.
  auto storeAdmin = connect(admin);
  ASSERT_EQ(storeAdmin->call(Op::Hello), okReply({"CORTST_C", "3"}));
  EXPECT_EQ(storeAdmin->call(Op::MayActAs, {"CORTST_A"}), okReply());
  EXPECT_EQ(storeAdmin->call(Op::Read, {"CORTST_A.MNU"}), okReply({"a's menu"}));
  EXPECT_EQ(storeAdmin->call(Op::Delete, {"CORTST_B.*"}), okReply());
  EXPECT_EQ(storeAdmin->call(Op::ListLock), okReply({"CORTST_A\r\nCORTST_B\r\n"}));
  EXPECT_EQ(storeAdmin->call(Op::ListWrite, {"CORTST_A\r\n"}), okReply());

  for (auto* s : {storeA.get(), storeB.get(), storeAdmin.get()}) EXPECT_EQ(s->finish(), 0);
  EXPECT_EQ(slurp(root + "/userlist.mnu"), "CORTST_A\r\n");
  EXPECT_FALSE(fs::exists(root + "/CORTST_B.MNU"));
  // Nothing landed where the arguments pointed.
  EXPECT_FALSE(fs::exists(base + "/.connections"));
}

// The settings decide whom the installed helper trusts; a file others could change decides nothing.
TEST_F(StoreUsers, RefusesSettingsOthersCouldChange) {
  chmod(kSettings.c_str(), 0664);
  auto store = connect(a);
  EXPECT_EQ(store->receive(), std::nullopt);
  EXPECT_EQ(store->waitForExit(), 1);
  std::string err = slurp(base + "/stderr");
  EXPECT_NE(err.find("not trusted"), std::string::npos) << err;
}

}  // namespace
