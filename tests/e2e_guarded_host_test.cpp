// A guarded host made as an administrator makes one: the build installed into a prefix, the host
// set up by scripts/setup-host.sh, and real Unix users logging in through the installed cordo in
// a terminal. One user attacks the other by every way the file system and the store leave him;
// each attack must fail and leave the other user's session and files as they were. Needs root to
// make the users; they and everything else are removed afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "pty_harness.h"
#include "scripted_console.h"
#include "store_client.h"
#include "test_accounts.h"

namespace corridor {
namespace {

namespace fs = std::filesystem;
using store::ErrorKind;
using store::Op;
using testing::Account;
using testing::PtySession;
using testing::readFileBytes;

using namespace testing::two_users;
const std::string kMainPrompt = "Main Menu:  Your Selection?";
const std::string kAnyKey = "Press any key to continue . . .";

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Each user's menus differ in their items' names, so the screen tells whose menu is shown. The
// Tools sub-menu has an item that waits, so that a hand-off can be caught halfway.
std::string mainMenuOf(const std::string& who) {
  return testing::menuFileBytes({{who + " waits", "", "echo " + who + "-waiting~pause"},
                                 {"Tools", "", "SUB-MENU"},
                                 {who + " umask", "", "umask > \"$HOME/umask.txt\""}});
}
std::string toolsMenuOf(const std::string& who) {
  return testing::menuFileBytes({{who + " inner", "", "echo " + who + "-inner~pause"}}, "Tools");
}

storetest::Credentials credentialsOf(const Account& a) { return {a.uid, a.gid, a.groups}; }

// Runs `action` in a child process that is `who`: its result (0, or an errno) is the child's exit
// status; 255 when the child could not become `who`.
int runAs(const Account& who, const std::function<int()>& action) {
  pid_t pid = fork();
  if (pid == 0) {
    if (!testing::becomeAccount(who)) _exit(255);
    _exit(action() & 0xff);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return 255;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

int errnoOf(bool ok) { return ok ? 0 : errno; }

// Every regular file under `dir`, by path, with its bytes, as root reads them.
std::map<std::string, std::string> filesUnder(const std::string& dir) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && !it->is_symlink()) out[it->path().string()] = readFileBytes(it->path().string());
  return out;
}

std::set<std::string> namesIn(const std::string& dir) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    out.insert(it->path().filename().string());
  return out;
}

class GuardedHost : public ::testing::Test {
 protected:
  struct User {
    Account account;
    std::string home, runtime;  // HOME and XDG_RUNTIME_DIR, the user's own, 0700
    std::string session() const { return runtime + "/corridor"; }
  };

  void SetUp() override {
    if (!testing::runningAsRoot()) GTEST_SKIP() << "needs root to create the test users";
    if (!testing::reachableByOthers(kSettings)) GTEST_SKIP() << "the build folder is closed to other users";
    accounts_ = std::make_unique<testing::TestAccounts>(std::vector<std::string>{kUserA, kUserB, kAdmin},
                                                        std::vector<std::string>{kStoreGroup, kAdminGroup});
    char pattern[] = "/tmp/corridor-guarded-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    ASSERT_EQ(chmod(base_.c_str(), 0755), 0);
    prefix_ = base_ + "/prefix";
    root_ = prefix_ + "/root";

    // Installed as a package would be, with the helper that trusts the build's settings file.
    ASSERT_TRUE(testing::quietly("cmake --install '" CORRIDOR_BUILD_DIR "' --prefix '" + prefix_ + "'"));
    helper_ = prefix_ + "/libexec/corridor/corridor-store";
    fs::remove(helper_);
    fs::copy_file(CORRIDOR_BUILD_DIR "/corridor-store-testbed", helper_);
    fs::remove(kSettings);
    // The script makes both groups: they do not exist yet.
    const std::string setup = std::string(CORRIDOR_SOURCE_DIR) + "/scripts/setup-host.sh --prefix '" + prefix_ +
                              "' --root '" + root_ + "' --settings '" + kSettings + "' --store-group " + kStoreGroup +
                              " --admin-group " + kAdminGroup + " --no-login-shell";
    ASSERT_TRUE(testing::quietly(setup)) << setup;
    ASSERT_TRUE(accounts_->addUser(kUserA));
    ASSERT_TRUE(accounts_->addUser(kUserB));
    ASSERT_TRUE(accounts_->addUser(kAdmin, {kAdminGroup}));
    for (const char* name : {kUserA, kUserB, kAdmin}) {
      auto account = accounts_->account(name);
      ASSERT_TRUE(account.has_value()) << name;
      User u{*account, base_ + "/" + name + "/home", base_ + "/" + name + "/run"};
      for (const std::string& dir : {u.home, u.runtime}) {
        fs::create_directories(dir);
        ASSERT_EQ(chown(dir.c_str(), u.account.uid, u.account.gid), 0);
        ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
      }
      users_[name] = u;
    }
  }

  void TearDown() override {
    if (!accounts_) return;
    std::error_code ec;
    if (!base_.empty()) fs::remove_all(base_, ec);
    fs::remove(kSettings, ec);
    accounts_.reset();
  }

  const User& user(const char* name) { return users_.at(name); }

  // The store's helper started by `who`, as cordo starts it.
  std::unique_ptr<storetest::StoreProcess> storeOf(const User& who) {
    auto p = std::make_unique<storetest::StoreProcess>(helper_, std::vector<std::string>{"--fd", "3"},
                                                       credentialsOf(who.account), std::vector<std::string>{},
                                                       base_ + "/store-" + who.account.name + ".err");
    auto hello = p->call(Op::Hello);
    EXPECT_TRUE(hello && hello->code == 0) << readFileBytes(base_ + "/store-" + who.account.name + ".err");
    return p;
  }

  // `who` gives themselves a main menu and a Tools sub-menu and puts their name in the list, as
  // their own session would.
  void seedMenus(const User& who) {
    const std::string owner = upper(who.account.name);
    auto store = storeOf(who);
    EXPECT_EQ(store->call(Op::Write, {owner + ".MNU", mainMenuOf(owner)}), store::okReply());
    EXPECT_EQ(store->call(Op::Write, {owner + ".B", toolsMenuOf(owner)}), store::okReply());
    auto list = store->call(Op::ListLock);
    ASSERT_TRUE(list && list->fields.size() == 1);
    EXPECT_EQ(store->call(Op::ListWrite, {list->fields[0] + owner + "\r\n"}), store::okReply());
    EXPECT_EQ(store->finish(), 0);
  }

  // cordo as `who` logs in: a fresh environment of theirs plus `extra`, their umask, their home.
  std::unique_ptr<PtySession> login(const User& who, mode_t mask = 022,
                                    std::vector<std::pair<std::string, std::string>> extra = {}) {
    const std::string cordo = prefix_ + "/bin/cordo";
    std::vector<std::pair<std::string, std::string>> env = {
        {"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"TERM", "xterm-256color"},     {"LC_ALL", "C.UTF-8"},
        {"HOME", who.home},                        {"XDG_RUNTIME_DIR", who.runtime}, {"USER", who.account.name},
        {"LOGNAME", who.account.name},             {"CORDO_AUDIO", "none"},        {"CORDO_GRAPHICS", "none"}};
    env.insert(env.end(), extra.begin(), extra.end());
    const Account account = who.account;
    const std::string home = who.home;
    return std::make_unique<PtySession>([=]() -> int {
      clearenv();
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      umask(mask);
      if (!testing::becomeAccount(account) || chdir(home.c_str()) != 0) return 126;
      execl(cordo.c_str(), "cordo", static_cast<char*>(nullptr));
      return 127;
    });
  }

  // The connection number the main screen shows for `who`; 0 when it shows none.
  static int connectionShown(PtySession& pty, const User& who) {
    std::smatch m;
    const std::string row = pty.rowText(3);
    const std::regex re("/" + upper(who.account.name) + ", connection ([0-9]+)");
    return std::regex_search(row, m, re) ? std::stoi(m[1]) : 0;
  }

  // The user list as root reads it, under whatever case the store gave its name.
  std::string userList() {
    for (const std::string& name : namesIn(root_))
      if (upper(name) == "USERLIST.MNU") return readFileBytes(root_ + "/" + name);
    return "";
  }

  // `who`'s menu files in the root, by name, as root reads them.
  std::map<std::string, std::string> menusOf(const User& who) {
    std::map<std::string, std::string> out;
    const std::string owner = upper(who.account.name);
    for (const std::string& name : namesIn(root_))
      if (name.rfind(owner + ".", 0) == 0) out[name] = readFileBytes(root_ + "/" + name);
    return out;
  }

  std::unique_ptr<testing::TestAccounts> accounts_;
  std::map<std::string, User> users_;
  std::string base_, prefix_, root_, helper_;
};

// B has no rights on the root and none on A's session folder: nothing of A's can be written,
// replaced, linked or planted, not while A's hand-off is halfway, and not through B's own store.
TEST_F(GuardedHost, AnotherUserReachesNeitherTheRootNorTheSession) {
  const User& a = user(kUserA);
  const User& b = user(kUserB);
  seedMenus(a);
  seedMenus(b);
  const auto menusBefore = menusOf(a);
  ASSERT_EQ(menusBefore.size(), 2u);

  auto ptyA = login(a);
  ASSERT_TRUE(ptyA->waitForText(kMainPrompt, 10)) << ptyA->output();
  const int n = connectionShown(*ptyA, a);
  ASSERT_GT(n, 0) << ptyA->rowText(3);
  // Halfway through a hand-off: the batch and the state file are in A's connection folder.
  ptyA->sendKeys("a");
  ASSERT_TRUE(ptyA->waitForText("CORTST_A-waiting", 10)) << ptyA->output();
  ASSERT_TRUE(ptyA->waitForText(kAnyKey, 5));
  const std::string connection = a.session() + "/" + std::to_string(n);
  ASSERT_TRUE(fs::exists(connection + "/CORTST_A.tmp"));
  const auto sessionBefore = filesUnder(a.session());
  const auto rootNames = namesIn(root_);

  // What B may write himself, to move or link into A's places.
  const std::string planted = b.home + "/planted";
  const std::string bFile = b.home + "/file";
  ASSERT_EQ(runAs(b.account, [&] {
              std::ofstream(bFile) << "echo b was here\r\n";
              return 0;
            }),
            0);
  const std::string menuA = root_ + "/CORTST_A.MNU";
  struct Attack {
    std::string what;
    std::function<int()> act;  // 0 or the errno
  };
  auto openFor = [](std::string path, int flags) {
    return [path, flags] {
      int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
      return fd >= 0 ? (close(fd), 0) : errno;
    };
  };
  auto linkAt = [&](std::string path) { return [=] { return errnoOf(symlink(planted.c_str(), path.c_str()) == 0); }; };
  auto folderAt = [](std::string path) { return [=] { return errnoOf(mkdir(path.c_str(), 0777) == 0); }; };
  auto lockOf = [](std::string path) {
    return [path] {
      int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return errno;
      int r = errnoOf(flock(fd, LOCK_EX | LOCK_NB) == 0);
      close(fd);
      return r;
    };
  };
  const std::vector<Attack> attacks = {
      {"write A's menu", openFor(menuA, O_WRONLY)},
      {"append to A's menu", openFor(menuA, O_WRONLY | O_APPEND)},
      {"replace A's menu by a rename", [&] { return errnoOf(rename(bFile.c_str(), menuA.c_str()) == 0); }},
      {"replace A's menu by a rename in the root",
       [&] { return errnoOf(rename((root_ + "/CORTST_B.MNU").c_str(), menuA.c_str()) == 0); }},
      {"remove A's menu", [&] { return errnoOf(unlink(menuA.c_str()) == 0); }},
      {"read A's menu", openFor(menuA, O_RDONLY)},
      {"link the capture file in the root", linkAt(root_ + "/USER.MNU")},
      {"link the capture lock in the root", linkAt(root_ + "/.WHOAMI.LOCK")},
      {"link the capture file in A's session", linkAt(a.session() + "/user.mnu")},
      {"link the capture lock in A's session", linkAt(a.session() + "/.whoami.lock")},
      {"enter A's session folder", [&] { return errnoOf(chdir(a.session().c_str()) == 0); }},
      {"write A's batch", openFor(connection + "/choice.bat", O_WRONLY | O_CREAT | O_TRUNC)},
      {"move a batch in place of A's",
       [&] { return errnoOf(rename(bFile.c_str(), (connection + "/choice.bat").c_str()) == 0); }},
      {"plant a state file for A", openFor(connection + "/CORTST_A.tmp", O_WRONLY | O_CREAT | O_TRUNC)},
      {"link his own sub-menu to A's", linkAt(root_ + "/CORTST_B.B")},
      {"hard-link A's sub-menu as his own",
       [&] { return errnoOf(link((root_ + "/CORTST_A.B").c_str(), (root_ + "/CORTST_B.C").c_str()) == 0); }},
      {"make a folder at the capture file in the root", folderAt(root_ + "/USER.MNU")},
      {"make a folder at the capture file in A's session", folderAt(a.session() + "/user.mnu")},
      {"make a folder at the capture file in A's connection", folderAt(connection + "/user.mnu")},
      {"hold the user list's lock", lockOf(root_ + "/.userlist.lock")},
      {"hold A's connection", lockOf(root_ + "/.connections/" + std::to_string(n))},
      {"hold A's capture lock", lockOf(a.session() + "/.whoami.lock")},
  };
  for (const Attack& attack : attacks) EXPECT_EQ(runAs(b.account, attack.act), EACCES) << attack.what;

  // Nor through the store: B's helper acts for B alone.
  auto storeB = storeOf(b);
  const store::Message denied = store::errorReply(ErrorKind::AccessDenied);
  struct StoreAttack {
    Op op;
    std::vector<std::string> fields;
  };
  const std::vector<StoreAttack> storeAttacks = {
      {Op::Write, {"CORTST_A.MNU", "b's menu"}}, {Op::Write, {"cortst_a.c", "b's sub-menu"}},
      {Op::Read, {"CORTST_A.B"}},                {Op::Delete, {"CORTST_A.*"}},
      {Op::Rename, {"CORTST_B.B", "CORTST_A.B"}}, {Op::Rename, {"CORTST_A.B", "CORTST_B.C"}},
      {Op::CopyUser, {"CORTST_A"}},              {Op::MayActAs, {"CORTST_A"}},
      {Op::Write, {"USER.MNU", "You are user CORTST_A"}},
  };
  for (const StoreAttack& attack : storeAttacks)
    EXPECT_EQ(storeB->call(attack.op, attack.fields), denied)
        << "request " << static_cast<int>(attack.op) << " " << attack.fields[0];
  EXPECT_EQ(storeB->call(Op::ListLock), store::okReply({"CORTST_A\r\nCORTST_B\r\n"}));
  EXPECT_EQ(storeB->call(Op::ListWrite, {"CORTST_B\r\n"}), denied) << "A's name taken out of the list";
  EXPECT_EQ(storeB->finish(), 0);

  EXPECT_EQ(filesUnder(a.session()), sessionBefore);
  EXPECT_EQ(menusOf(a), menusBefore);
  EXPECT_EQ(namesIn(root_), rootNames);

  // A's batch goes on and the menu starts again, capturing who-am-I anew: on the same slot, and
  // with nothing made outside A's own folders.
  ptyA->sendKeys("x");
  ASSERT_TRUE(ptyA->waitForText(kMainPrompt, 10)) << ptyA->output();
  EXPECT_EQ(connectionShown(*ptyA, a), n);
  EXPECT_NE(ptyA->rowText(6).find("[A]   CORTST_A waits"), std::string::npos) << ptyA->rowText(6);
  EXPECT_EQ(namesIn(root_), rootNames);
  EXPECT_FALSE(fs::exists(planted));
  EXPECT_EQ(menusOf(a), menusBefore);
  EXPECT_EQ(userList(), "CORTST_A\r\nCORTST_B\r\n");
  // Every file of A's session is A's.
  for (const auto& [path, bytes] : filesUnder(a.session())) {
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, a.account.uid) << path;
  }
}

// Two logins at once each get a connection of their own, and B cannot keep A out: not by holding
// the user list through his own helper, not by pointing his environment at a root, network
// commands and a policy of his choosing. Each item runs as its user with that user's own umask.
TEST_F(GuardedHost, TwoLoginsAtOnceNeitherBlocksTheOther) {
  const User& a = user(kUserA);
  const User& b = user(kUserB);
  seedMenus(a);
  seedMenus(b);

  // A who-am-I of B's that claims to be A, and a root of B's own.
  const std::string bNet = b.home + "/net", bRoot = b.home + "/root";
  ASSERT_EQ(runAs(b.account, [&] {
              if (mkdir(bNet.c_str(), 0700) != 0 || mkdir(bRoot.c_str(), 0700) != 0) return errno;
              std::ofstream(bNet + "/whoami") << "#!/bin/sh\necho 'You are user CORTST_A attached to server VM, "
                                                 "connection 1.'\n";
              std::ofstream(bRoot + "/USERLIST.MNU") << "CORTST_A\r\n";
              std::ofstream(bRoot + "/CORTST_A.MNU") << mainMenuOf("FORGED");
              return errnoOf(chmod((bNet + "/whoami").c_str(), 0700) == 0);
            }),
            0);
  auto ptyB = login(b, 077, {{"CORDO_ROOT", bRoot}, {"CORDO_NETWORK", bNet}, {"CORDO_POLICY", "open"}});
  ASSERT_TRUE(ptyB->waitForText(kMainPrompt, 10)) << ptyB->output();
  const int nB = connectionShown(*ptyB, b);
  EXPECT_GT(nB, 0) << ptyB->rowText(3);
  EXPECT_NE(ptyB->rowText(6).find("[A]   CORTST_B waits"), std::string::npos) << ptyB->rowText(6);

  // B holds the user list for as long as the store lets him.
  auto storeB = storeOf(b);
  EXPECT_EQ(storeB->call(Op::ListLock), store::okReply({"CORTST_A\r\nCORTST_B\r\n"}));

  const auto started = std::chrono::steady_clock::now();
  auto ptyA = login(a, 022);
  ASSERT_TRUE(ptyA->waitForText(kMainPrompt, 5)) << ptyA->output();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << "A's login waited for B";
  const int nA = connectionShown(*ptyA, a);
  EXPECT_GT(nA, 0) << ptyA->rowText(3);
  EXPECT_NE(nA, nB);

  struct Run {
    const User& who;
    PtySession& pty;
    std::string umask;  // as the item's shell prints it
    mode_t fileMode;    // of the file the item made
  };
  const Run runs[] = {{a, *ptyA, "0022\n", 0644}, {b, *ptyB, "0077\n", 0600}};
  for (const Run& r : runs) r.pty.sendKeys("c");
  for (const Run& r : runs) {
    const std::string out = r.who.home + "/umask.txt";
    ASSERT_TRUE(r.pty.waitUntil([&] { return readFileBytes(out) == r.umask; }, 10))
        << r.who.account.name << ": " << readFileBytes(out) << r.pty.output();
    ASSERT_TRUE(r.pty.waitForText(kMainPrompt, 10)) << r.pty.output();
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, r.who.account.uid) << r.who.account.name;
    EXPECT_EQ(st.st_gid, r.who.account.gid) << r.who.account.name;
    EXPECT_EQ(st.st_mode & 0777, r.fileMode) << r.who.account.name;
  }
  EXPECT_EQ(storeB->finish(), 0);
  // B's forged root is as B left it.
  EXPECT_EQ(readFileBytes(bRoot + "/CORTST_A.MNU"), mainMenuOf("FORGED"));
}

// A registration copies the chosen user's menus and nothing else, as the new user's own. B then
// turns his state file's owner line to A, pointing into A's Tools: the restart lands on B's own
// main menu, and F9 deletes B, never A.
TEST_F(GuardedHost, ARegistrationCopiesOnlyTheChosenMenusAndAStateFileStaysItsUsers) {
  const User& a = user(kUserA);
  const User& b = user(kUserB);
  const User& c = user(kAdmin);
  seedMenus(a);
  seedMenus(c);
  const auto menusA = menusOf(a), menusC = menusOf(c);

  auto pty = login(b);
  ASSERT_TRUE(pty->waitForText("/CORTST_B?", 10)) << pty->output();
  EXPECT_EQ(pty->rowText(2), "   1   CORTST_A");
  EXPECT_EQ(pty->rowText(3), "   2   CORTST_C");
  pty->sendKeys("y");
  ASSERT_TRUE(pty->waitForText("Read menu from user?", 5));
  pty->sendKeys("1\r");
  ASSERT_TRUE(pty->waitForText(kMainPrompt, 10)) << pty->output();
  EXPECT_NE(pty->rowText(6).find("[A]   CORTST_A waits"), std::string::npos) << "A's menus copied";
  EXPECT_EQ(userList(), "CORTST_A\r\nCORTST_B\r\nCORTST_C\r\n");
  const auto menusB = menusOf(b);
  ASSERT_EQ(menusB.size(), menusA.size());
  for (const auto& [name, bytes] : menusA) {
    const std::string copy = "CORTST_B" + name.substr(name.find('.'));
    ASSERT_EQ(menusB.count(copy), 1u) << copy;
    EXPECT_EQ(menusB.at(copy), bytes) << copy;
    struct stat st;
    ASSERT_EQ(stat((root_ + "/" + copy).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, b.account.uid) << copy;
  }
  EXPECT_EQ(menusOf(a), menusA);
  EXPECT_EQ(menusOf(c), menusC);

  // Halfway through a hand-off from B's Tools, B's state file names A.
  const int n = connectionShown(*pty, b);
  ASSERT_GT(n, 0) << pty->rowText(3);
  pty->sendKeys("b");
  ASSERT_TRUE(pty->waitForText("Tools:  Your Selection?", 5));
  pty->sendKeys("a");
  ASSERT_TRUE(pty->waitForText(kAnyKey, 10)) << pty->output();
  const std::string state = b.session() + "/" + std::to_string(n) + "/CORTST_B.tmp";
  ASSERT_EQ(runAs(b.account, [&] {
              std::string text = readFileBytes(state);
              const std::size_t firstEnd = text.find('\r');
              if (firstEnd == std::string::npos || text.substr(firstEnd, 5) != "\r\nB\r\n") return EINVAL;
              std::ofstream(state, std::ios::binary | std::ios::trunc) << "CORTST_A" << text.substr(firstEnd);
              return 0;
            }),
            0)
      << readFileBytes(state);
  pty->sendKeys("x");
  ASSERT_TRUE(pty->waitForText(kMainPrompt, 10)) << pty->output();
  EXPECT_EQ(connectionShown(*pty, b), n) << pty->rowText(3);
  EXPECT_EQ(pty->rowText(24).find("Tools"), std::string::npos) << pty->rowText(24);

  pty->sendFunctionKey(9);
  ASSERT_TRUE(pty->waitForText("Delete user CORTST_B:  Are you very sure?", 5)) << pty->rowText(24);
  pty->sendKeys("Y");
  EXPECT_EQ(pty->waitForExit(10), 0) << pty->output();
  EXPECT_EQ(menusOf(b).size(), 0u);
  EXPECT_EQ(menusOf(a), menusA);
  EXPECT_EQ(menusOf(c), menusC);
  EXPECT_EQ(userList(), "CORTST_A\r\nCORTST_C\r\n");
}

// F8 to another user is refused to a user on the prompt line and allowed to an administrator.
// A menu file the store cannot read (here its mode, as a fault of the share would be) is said
// on the prompt line, and no change of that menu writes the empty menu shown over the real one.
TEST_F(GuardedHost, AMenuFileThatCannotBeReadIsSaidAndNeverWrittenOver) {
  const User& a = user(kUserA);
  seedMenus(a);
  const std::string owner = upper(a.account.name);
  const std::string tools = root_ + "/" + owner + ".B";
  ASSERT_EQ(chmod(tools.c_str(), 0), 0);
  const auto before = menusOf(a);
  auto pty = login(a);
  ASSERT_TRUE(pty->waitForText(kMainPrompt, 10)) << pty->output();
  pty->sendKeys("b");
  ASSERT_TRUE(pty->waitForText("The menu file cannot be read.  Hit any key.", 10)) << pty->output();
  pty->sendKeys("x");
  ASSERT_TRUE(pty->waitForText("Your Selection?", 5)) << pty->output();
  // A new item on A, stored: what F2 would write.
  pty->sendFunctionKey(2);
  ASSERT_TRUE(pty->waitForText("The menu file was not read, so it is not written.", 5)) << pty->output();
  pty->sendKeys("x");
  ASSERT_TRUE(pty->waitForText("Your Selection?", 5)) << pty->output();
  pty->sendKey(testing::TermKey::Esc);
  ASSERT_TRUE(pty->waitForText(kMainPrompt, 5)) << pty->output();
  pty->sendFunctionKey(7);
  EXPECT_EQ(pty->waitForExit(10), 0) << pty->output();
  EXPECT_EQ(menusOf(a), before);
  ASSERT_EQ(chmod(tools.c_str(), 0660), 0);
  EXPECT_EQ(readFileBytes(tools), toolsMenuOf(owner));
}

TEST_F(GuardedHost, ChangingToAnotherUserIsForAdministrators) {
  const User& a = user(kUserA);
  const User& b = user(kUserB);
  const User& admin = user(kAdmin);
  for (const User* u : {&a, &b, &admin}) seedMenus(*u);
  const auto menusA = menusOf(a);

  struct Change {
    const User& who;
    bool allowed;
  };
  for (const Change& change : {Change{b, false}, Change{admin, true}}) {
    SCOPED_TRACE(change.who.account.name);
    const std::string self = upper(change.who.account.name);
    auto pty = login(change.who);
    ASSERT_TRUE(pty->waitForText(kMainPrompt, 10)) << pty->output();
    pty->sendFunctionKey(8);
    ASSERT_TRUE(pty->waitForText("Change to user " + self, 5)) << pty->rowText(24);
    // Esc empties the field; it is told from an escape sequence by a pause.
    pty->sendKey(testing::TermKey::Esc);
    ASSERT_TRUE(pty->waitUntil([&] { return pty->rowText(24).find(self) == std::string::npos; }, 5));
    pty->sendKeys("cortst_a\r");
    if (change.allowed) {
      ASSERT_TRUE(pty->waitForText("[A]   CORTST_A waits", 5)) << pty->output();
      EXPECT_TRUE(pty->waitForText(kMainPrompt, 5));
    } else {
      ASSERT_TRUE(pty->waitForText("That is for administrators only.", 5)) << pty->rowText(24);
      pty->sendKeys("x");
      ASSERT_TRUE(pty->waitUntil([&] { return pty->rowText(24).find("administrators") == std::string::npos; }, 5));
      EXPECT_NE(pty->rowText(6).find("[A]   " + self + " waits"), std::string::npos) << pty->rowText(6);
    }
  }
  EXPECT_EQ(menusOf(a), menusA);
}

// The installed corridor-admin is the administrators' group's: the store refuses every other
// user by their account, and serves a member every action on every user's menus.
TEST_F(GuardedHost, TheAdministratorsCommandIsTheGroupsAlone) {
  const User& a = user(kUserA);
  const User& b = user(kUserB);
  const User& admin = user(kAdmin);
  seedMenus(a);
  const auto menusA = menusOf(a);
  struct Ran {
    int status = -1;
    std::string out, err;
  };
  const auto adminAs = [&](const User& who, std::vector<std::string> args) {
    const std::string out = base_ + "/admin.out", err = base_ + "/admin.err";
    const std::string program = prefix_ + "/sbin/corridor-admin";
    pid_t pid = fork();
    if (pid == 0) {
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || !testing::becomeAccount(who.account)) _exit(126);
      args.insert(args.begin(), program);
      std::vector<char*> argv;
      for (auto& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      std::string path = "PATH=/usr/bin:/bin", root = "CORDO_ROOT=" + base_;
      char* envp[] = {path.data(), root.data(), nullptr};
      execve(program.c_str(), argv.data(), envp);
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return Ran{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFileBytes(out), readFileBytes(err)};
  };

  // CORDO_ROOT points elsewhere: on a guarded host the environment chooses no root.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list"}, {"remove", "cortst_a"}, {"add", "cortst_b", "--copy-from", "cortst_a"},
        {"check", "--repair"}, {"default", "cortst_a"}}) {
    Ran r = adminAs(b, args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, "corridor-admin: only members of the menu store's administrators' group may use corridor-admin\n")
        << args[0];
  }
  EXPECT_EQ(menusOf(a), menusA);
  EXPECT_EQ(userList(), "CORTST_A\r\n");

  Ran r = adminAs(admin, {"add", "cortst_b", "--copy-from", "cortst_a"});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto menusB = menusOf(b);
  ASSERT_EQ(menusB.size(), menusA.size());
  for (const auto& [name, bytes] : menusA) EXPECT_EQ(menusB.at("CORTST_B" + name.substr(8)), bytes) << name;
  r = adminAs(admin, {"list"});
  EXPECT_EQ(r.out, "CORTST_A\nCORTST_B\n") << r.err;
  r = adminAs(admin, {"check"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "the store is in order\n");
  // What the store wrote for the administrator is the store's group's, as any other menu file.
  struct stat st;
  ASSERT_EQ(stat((root_ + "/CORTST_B.MNU").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(st.st_gid, *accounts_->groupId(kStoreGroup));
  r = adminAs(admin, {"remove", "cortst_b"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(menusOf(b).empty());
  EXPECT_EQ(userList(), "CORTST_A\r\n");
}

}  // namespace
}  // namespace corridor
