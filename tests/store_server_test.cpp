// The store's request handling over a temporary root: files, names, the user list and its lock,
// copies for a new user, and never a link followed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "common/store_protocol.h"
#include "network/store_server.h"

namespace fs = std::filesystem;
using namespace corridor::store;
using network::StoreSession;

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class StoreServer : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/store-server-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base = pattern;
    root = base + "/root";
    outside = base + "/outside";
    fs::create_directory(root);
    fs::create_directory(outside);
    put(outside + "/secret", "outside");
    alice.rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    alice.uid = getuid();
    alice.connection = 7;
    alice.caller.owner = "ALICE";
    ASSERT_EQ(call(alice, Op::Hello), okReply({"ALICE", "7"}));
  }
  void TearDown() override {
    for (auto& s : sessions) {
      network::releaseUserListLock(*s);
      close(s->rootFd);
    }
    network::releaseUserListLock(alice);
    close(alice.rootFd);
    fs::remove_all(base);
  }
  // Another connection to the root, let go of when the test ends.
  StoreSession& open(const std::string& dir) {
    StoreSession& s = *sessions.emplace_back(std::make_unique<StoreSession>());
    s.rootFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    s.uid = getuid();
    s.connection = 7;
    return s;
  }
  Message call(StoreSession& s, Op op, std::vector<std::string> fields = {}) {
    return network::handleRequest(s, request(op, std::move(fields)));
  }
  static Message error(ErrorKind k) { return errorReply(k); }
  // The entries of the root, hidden ones too, sorted.
  std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(root)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string base, root, outside;
  StoreSession alice;
  std::vector<std::unique_ptr<StoreSession>> sessions;
};

TEST_F(StoreServer, WritesReadsAndFindsFilesIgnoringCase) {
  EXPECT_EQ(call(alice, Op::Exists, {"ALICE.MNU"}), okReply({"0"}));
  EXPECT_EQ(call(alice, Op::Read, {"ALICE.MNU"}), error(ErrorKind::NotFound));
  const std::string binary("line\r\n\0\xff", 8);
  EXPECT_EQ(call(alice, Op::Write, {"Alice.Mnu", binary}), okReply());
  EXPECT_EQ(slurp(root + "/Alice.Mnu"), binary);  // a new file gets the name as requested
  EXPECT_EQ(call(alice, Op::Read, {"ALICE.MNU"}), okReply({binary}));
  EXPECT_EQ(call(alice, Op::Exists, {"alice.mnu"}), okReply({"1"}));
  // An existing file whose name differs only in case is that file.
  EXPECT_EQ(call(alice, Op::Write, {"ALICE.MNU", "new"}), okReply());
  EXPECT_EQ(slurp(root + "/Alice.Mnu"), "new");
  EXPECT_EQ(call(alice, Op::Write, {"ALICE.F", ""}), okReply());
  EXPECT_EQ(call(alice, Op::Read, {"alice.f"}), okReply({""}));
  // Nothing is left beside the files but the store's own records.
  EXPECT_EQ(entries(), (std::vector<std::string>{".owners", ".tmp", ".userlist.lock", "ALICE.F", "Alice.Mnu"}));
  EXPECT_EQ(fs::status(root + "/ALICE.F").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(StoreServer, RefusesEveryNameThatIsNoPlainDosName) {
  for (const std::string& bad : std::initializer_list<std::string>{"../outside/secret", "..", ".owners", "A/B", "A\\B", "TOOLONGNAME.MNU", "A.MNUX", "",
                          "A B", "A*", "a\n", std::string("A\0", 2)}) {
    EXPECT_EQ(call(alice, Op::Read, {bad}), error(ErrorKind::BadName)) << bad;
    EXPECT_EQ(call(alice, Op::Write, {bad, "x"}), error(ErrorKind::BadName)) << bad;
    EXPECT_EQ(call(alice, Op::Exists, {bad}), error(ErrorKind::BadName)) << bad;
    EXPECT_EQ(call(alice, Op::Rename, {"ALICE.MNU", bad}), error(ErrorKind::BadName)) << bad;
    EXPECT_EQ(call(alice, Op::Rename, {bad, "ALICE.MNU"}), error(ErrorKind::BadName)) << bad;
    EXPECT_EQ(call(alice, Op::CopyUser, {bad}), error(ErrorKind::BadName)) << bad;
    EXPECT_EQ(call(alice, Op::MayActAs, {bad}), error(ErrorKind::BadName)) << bad;
  }
  for (const char* bad : {"../*", "*/*", ".*", "*.*.*", ""}) {
    EXPECT_EQ(call(alice, Op::List, {bad}), error(ErrorKind::BadName)) << bad;
    EXPECT_EQ(call(alice, Op::Delete, {bad}), error(ErrorKind::BadName)) << bad;
  }
  EXPECT_EQ(slurp(outside + "/secret"), "outside");
}

TEST_F(StoreServer, RequestsNeedHelloFirstAndTheirOwnNumberOfFields) {
  StoreSession& fresh = open(root);
  fresh.caller.owner = "ALICE";
  EXPECT_EQ(call(fresh, Op::Read, {"ALICE.MNU"}), error(ErrorKind::AccessDenied));
  EXPECT_EQ(call(alice, Op::Read), error(ErrorKind::Other));
  EXPECT_EQ(call(alice, Op::Hello, {"extra"}), error(ErrorKind::Other));
  EXPECT_EQ(network::handleRequest(alice, Message{0, {}}), error(ErrorKind::Other));
  EXPECT_EQ(network::handleRequest(alice, Message{99, {"x"}}), error(ErrorKind::Other));
}

// Two logins that upper-case to one name must not share menus: the first one's uid is kept.
// Whoever holds the user list, a user already recorded logs in at once: the list's lock is taken
// only to record a name the first time.
TEST_F(StoreServer, AHeldUserListKeepsNoRecordedUserFromLoggingIn) {
  int holder = ::open((root + "/.userlist.lock").c_str(), O_RDONLY);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  StoreSession& again = open(root);
  again.caller.owner = "ALICE";
  // Waiting for the list would end in a refusal after its bound.
  EXPECT_EQ(call(again, Op::Hello), okReply({"ALICE", "7"}));
  close(holder);
}

TEST_F(StoreServer, HelloRefusesANameRecordedForAnotherUser) {
  EXPECT_EQ(slurp(root + "/.owners"), "ALICE " + std::to_string(getuid()) + "\n");
  StoreSession& again = open(root);
  again.caller.owner = "ALICE";
  EXPECT_EQ(call(again, Op::Hello), okReply({"ALICE", "7"}));
  StoreSession& other = open(root);
  other.caller.owner = "ALICE";
  other.uid = getuid() + 1;
  EXPECT_EQ(call(other, Op::Hello), error(ErrorKind::AccessDenied));
  EXPECT_TRUE(other.ended);
  EXPECT_EQ(call(other, Op::Read, {"ALICE.MNU"}), error(ErrorKind::AccessDenied));
  StoreSession& bob = open(root);
  bob.caller.owner = "BOB";
  bob.uid = getuid() + 1;
  EXPECT_EQ(call(bob, Op::Hello), okReply({"BOB", "7"}));
  EXPECT_EQ(slurp(root + "/.owners"),
            "ALICE " + std::to_string(getuid()) + "\nBOB " + std::to_string(getuid() + 1) + "\n");
  // A login that cannot be a menu name (too long, reserved) gets no session at all.
  StoreSession& nobody = open(root);
  EXPECT_EQ(call(nobody, Op::Hello), error(ErrorKind::AccessDenied));
  EXPECT_TRUE(nobody.ended);
}

// cordo greets the store once for the login; a menu program that greets it again changes nothing.
TEST_F(StoreServer, ASecondHelloIsAnsweredAsTheFirst) {
  const std::string owners = slurp(root + "/.owners");
  EXPECT_EQ(call(alice, Op::Hello), okReply({"ALICE", "7"}));
  EXPECT_FALSE(alice.ended);
  EXPECT_EQ(slurp(root + "/.owners"), owners);
  EXPECT_EQ(call(alice, Op::Write, {"ALICE.MNU", "x"}), okReply());
}

TEST_F(StoreServer, ListsTheCallersReadableFilesOnly) {
  for (const char* name : {"ALICE.MNU", "alice.f", "BOB.MNU", "ALICE1.MNU", "userlist.mnu", ".ALICE.MNU.tmp-1"})
    put(root + "/" + name, "x");
  fs::create_directory(root + "/ALICE.DIR");
  EXPECT_EQ(call(alice, Op::List, {"*.*"}), okReply({"ALICE.MNU", "alice.f", "userlist.mnu"}));
  EXPECT_EQ(call(alice, Op::List, {"ALICE.*"}), okReply({"ALICE.MNU", "alice.f"}));
  EXPECT_EQ(call(alice, Op::List, {"BOB.*"}), okReply());
  alice.policy = network::StorePolicyKind::Open;
  EXPECT_EQ(call(alice, Op::List, {"*.MNU"}), okReply({"ALICE.MNU", "ALICE1.MNU", "BOB.MNU", "userlist.mnu"}));
}

TEST_F(StoreServer, FindsALineOfAFileTheCallerMayRead) {
  put(root + "/USERLIST.MNU", "BOB\r\nALICE\r\n\r\nANNA\nZED");
  put(root + "/BOB.MNU", "ALICE\r\n");
  const struct {
    std::string name, line;
    Message expected;
  } cases[] = {
      {"userlist.mnu", "ALICE", okReply({"1"})},
      {"USERLIST.MNU", "ANNA", okReply({"1"})},  // a line end without CR
      {"USERLIST.MNU", "ZED", okReply({"1"})},   // the last line without a line end
      {"USERLIST.MNU", "", okReply({"1"})},
      {"USERLIST.MNU", "ALIC", okReply({"0"})},
      {"USERLIST.MNU", "LICE", okReply({"0"})},
      {"USERLIST.MNU", "ALICE\r", okReply({"0"})},
      {"USERLIST.MNU", "BOB\r\nALICE", okReply({"0"})},
      {"ALICE.MNU", "ALICE", error(ErrorKind::NotFound)},
      {"BOB.MNU", "ALICE", error(ErrorKind::AccessDenied)},  // another user's menu, guarded
      {"../root/USERLIST.MNU", "ALICE", error(ErrorKind::BadName)},
  };
  for (const auto& c : cases) EXPECT_EQ(call(alice, Op::FindLine, {c.name, c.line}), c.expected) << c.name << " " << c.line;
}

TEST_F(StoreServer, DeletesMatchingFilesOfTheCallersOwnBase) {
  for (const char* name : {"ALICE.MNU", "ALICE.F", "ALICE.FD", "ALICE1.F", "BOB.F", "userlist.mnu"})
    put(root + "/" + name, "x");
  EXPECT_EQ(call(alice, Op::Delete, {"ALICE.F?"}), okReply());
  EXPECT_EQ(call(alice, Op::Delete, {"ALICE.F?"}), error(ErrorKind::NotFound));
  EXPECT_EQ(call(alice, Op::Delete, {"ALICE?.*"}), error(ErrorKind::AccessDenied));
  EXPECT_EQ(call(alice, Op::Delete, {"BOB.*"}), error(ErrorKind::AccessDenied));
  // An administrator removes another user's files, but the list only changes under its lock.
  alice.caller.admin = true;
  EXPECT_EQ(call(alice, Op::Delete, {"*.*"}), okReply());
  EXPECT_EQ(entries(), (std::vector<std::string>{".owners", ".tmp", ".userlist.lock", "userlist.mnu"}));
  EXPECT_EQ(call(alice, Op::Delete, {"USERLIST.MNU"}), error(ErrorKind::NotFound));
}

TEST_F(StoreServer, RenamesWithinTheCallersFilesAndNeverOverAnother) {
  put(root + "/ALICE.F", "f");
  put(root + "/ALICE.FD", "fd");
  put(root + "/BOB.F", "bob");
  const struct {
    const char* from;
    const char* to;
    Message reply;
  } cases[] = {
      {"ALICE.X", "ALICE.Y", error(ErrorKind::NotFound)},
      {"ALICE.F", "alice.fd", error(ErrorKind::Exists)},
      {"ALICE.F", "BOB.G", error(ErrorKind::AccessDenied)},
      {"BOB.F", "ALICE.G", error(ErrorKind::AccessDenied)},
      {"ALICE.F", "USERLIST.MNU", error(ErrorKind::AccessDenied)},
      {"ALICE.F", "ALICE.G", okReply()},
      {"alice.g", "Alice.G", okReply()},  // only the case changes
  };
  for (const auto& c : cases) EXPECT_EQ(call(alice, Op::Rename, {c.from, c.to}), c.reply) << c.from << " " << c.to;
  EXPECT_EQ(slurp(root + "/Alice.G"), "f");
  EXPECT_EQ(slurp(root + "/ALICE.FD"), "fd");
  EXPECT_EQ(slurp(root + "/BOB.F"), "bob");
  EXPECT_FALSE(fs::exists(root + "/ALICE.F"));
}

TEST_F(StoreServer, TheUserListChangesUnderItsLockByTheCallersOwnName) {
  EXPECT_EQ(call(alice, Op::ListWrite, {"ALICE\r\n"}), error(ErrorKind::Other));  // not locked
  put(root + "/userlist.mnu", "BOB\r\n");
  EXPECT_EQ(call(alice, Op::ListLock), okReply({"BOB\r\n"}));
  // Held for this connection: no other can take it meanwhile.
  int other = ::open((root + "/.userlist.lock").c_str(), O_RDONLY);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(call(alice, Op::ListWrite, {"ALICE\r\nBOB\r\n"}), okReply());
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "ListWrite lets go of the lock";
  flock(other, LOCK_UN);
  EXPECT_EQ(slurp(root + "/userlist.mnu"), "ALICE\r\nBOB\r\n");
  EXPECT_FALSE(fs::exists(root + "/USERLIST.MNU"));

  EXPECT_EQ(call(alice, Op::ListLock), okReply({"ALICE\r\nBOB\r\n"}));
  EXPECT_EQ(call(alice, Op::ListWrite, {"ALICE\r\n"}), error(ErrorKind::AccessDenied));
  EXPECT_EQ(slurp(root + "/userlist.mnu"), "ALICE\r\nBOB\r\n");
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "a refused write lets go too";
  flock(other, LOCK_UN);

  EXPECT_EQ(call(alice, Op::ListLock), okReply({"ALICE\r\nBOB\r\n"}));
  EXPECT_EQ(call(alice, Op::ListUnlock), okReply());
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
  EXPECT_EQ(call(alice, Op::Write, {"USERLIST.MNU", ""}), error(ErrorKind::AccessDenied));
  EXPECT_EQ(call(alice, Op::Read, {"USERLIST.MNU"}), okReply({"ALICE\r\nBOB\r\n"}));
}

// However busy a connection keeps itself, its hold on the list runs out: it cannot keep the list,
// and with it every registration, from the others.
TEST_F(StoreServer, AHoldOnTheListRunsOutWhateverTheConnectionDoes) {
  put(root + "/userlist.mnu", "BOB\r\n");
  alice.listHoldMs = 150;
  ASSERT_EQ(call(alice, Op::ListLock), okReply({"BOB\r\n"}));
  int other = ::open((root + "/.userlist.lock").c_str(), O_RDONLY);
  // Asking again, or anything else, renews nothing; once the hold has run out, asking at once
  // again is refused, so that a waiter gets the list.
  bool refused = false;
  const auto start = std::chrono::steady_clock::now();
  while (!refused && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    refused = call(alice, Op::ListLock) == error(ErrorKind::Other);
    ::usleep(5'000);
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "the hold ran out";
  EXPECT_EQ(call(alice, Op::ListWrite, {"ALICE\r\nBOB\r\n"}), error(ErrorKind::Other));
  EXPECT_EQ(slurp(root + "/userlist.mnu"), "BOB\r\n");
  flock(other, LOCK_UN);
  close(other);
  ::usleep(200'000);
  EXPECT_EQ(call(alice, Op::ListLock), okReply({"BOB\r\n"}));
  EXPECT_EQ(call(alice, Op::ListWrite, {"ALICE\r\nBOB\r\n"}), okReply());
}

TEST_F(StoreServer, AMissingUserListReadsEmptyAndIsMadeUnderItsName) {
  EXPECT_EQ(call(alice, Op::ListLock), okReply({""}));
  EXPECT_EQ(call(alice, Op::ListWrite, {"ALICE\r\n"}), okReply());
  EXPECT_EQ(slurp(root + "/userlist.mnu"), "ALICE\r\n");
}

TEST_F(StoreServer, CopiesAnotherUsersMenusOnlyForANewUser) {
  put(root + "/DEMO.MNU", "main");
  put(root + "/demo.f", "f");
  put(root + "/DEMOX.F", "not demo's");
  fs::create_symlink(outside + "/secret", root + "/DEMO.FD");
  EXPECT_EQ(call(alice, Op::CopyUser, {"USERLIST"}), error(ErrorKind::AccessDenied));
  EXPECT_EQ(call(alice, Op::CopyUser, {"NOBODY"}), okReply());
  EXPECT_EQ(call(alice, Op::CopyUser, {"demo"}), okReply());
  EXPECT_EQ(slurp(root + "/ALICE.MNU"), "main");
  EXPECT_EQ(slurp(root + "/ALICE.f"), "f");
  EXPECT_FALSE(fs::exists(root + "/ALICE.FD")) << "a link is never copied";
  EXPECT_FALSE(fs::exists(root + "/ALICE.F"));
  // With a main menu of their own, nothing of theirs is copied over.
  put(root + "/DEMO.MNU", "changed");
  EXPECT_EQ(call(alice, Op::CopyUser, {"DEMO"}), error(ErrorKind::AccessDenied));
  EXPECT_EQ(slurp(root + "/ALICE.MNU"), "main");
  EXPECT_EQ(fs::status(root + "/ALICE.MNU").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(StoreServer, MayActAsOnlyOneselfUnlessAdministrator) {
  EXPECT_EQ(call(alice, Op::MayActAs, {"alice"}), okReply());
  EXPECT_EQ(call(alice, Op::MayActAs, {"BOB"}), error(ErrorKind::AccessDenied));
  alice.caller.admin = true;
  EXPECT_EQ(call(alice, Op::MayActAs, {"BOB"}), okReply());
}

// Naming the default menus and checking the root are for the administrators' group, whatever the
// policy lets every user do with the files; the default is read by everyone, never through a link.
TEST_F(StoreServer, TheAdministratorsRequestsAreTheGroupsAlone) {
  for (auto policy : {network::StorePolicyKind::Guarded, network::StorePolicyKind::Open}) {
    alice.policy = policy;
    alice.caller.admin = false;
    EXPECT_EQ(call(alice, Op::Admin), error(ErrorKind::AccessDenied));
    EXPECT_EQ(call(alice, Op::SetDefaults, {"ALICE"}), error(ErrorKind::AccessDenied));
    EXPECT_EQ(call(alice, Op::SetDefaults, {""}), error(ErrorKind::AccessDenied));
    EXPECT_EQ(call(alice, Op::Check, {"repair"}), error(ErrorKind::AccessDenied));
    EXPECT_EQ(call(alice, Op::Defaults), okReply({""}));
  }
  alice.caller.admin = true;
  EXPECT_EQ(call(alice, Op::Admin), okReply());
  EXPECT_EQ(call(alice, Op::SetDefaults, {"BOB"}), error(ErrorKind::NotFound)) << "no main menu to offer";
  EXPECT_EQ(call(alice, Op::SetDefaults, {"../x"}), error(ErrorKind::BadName));
  EXPECT_EQ(call(alice, Op::SetDefaults, {"USERLIST"}), error(ErrorKind::BadName));
  EXPECT_EQ(call(alice, Op::Check, {"everything"}), error(ErrorKind::Other));
  put(root + "/bob.mnu", "main");
  EXPECT_EQ(call(alice, Op::SetDefaults, {"bob"}), okReply());
  EXPECT_EQ(call(alice, Op::Defaults), okReply({"BOB"}));
  EXPECT_EQ(call(alice, Op::Read, {".defaults"}), error(ErrorKind::BadName));
  EXPECT_EQ(call(alice, Op::SetDefaults, {""}), okReply());
  EXPECT_EQ(call(alice, Op::Defaults), okReply({""}));
  fs::create_symlink(outside + "/secret", root + "/.defaults");
  EXPECT_EQ(call(alice, Op::Defaults), okReply({""}));
  EXPECT_EQ(slurp(outside + "/secret"), "outside");
}

// A link planted anywhere the store looks is refused, and nothing it points at is touched.
TEST_F(StoreServer, NeverFollowsALink) {
  fs::create_symlink(outside + "/secret", root + "/ALICE.MNU");
  fs::create_symlink(outside + "/missing", root + "/ALICE.F");
  EXPECT_EQ(call(alice, Op::Read, {"ALICE.MNU"}), error(ErrorKind::AccessDenied));
  EXPECT_EQ(call(alice, Op::Read, {"alice.mnu"}), error(ErrorKind::AccessDenied));
  EXPECT_EQ(call(alice, Op::Write, {"ALICE.MNU", "planted"}), error(ErrorKind::AccessDenied));
  EXPECT_EQ(call(alice, Op::Write, {"ALICE.F", "planted"}), error(ErrorKind::AccessDenied));
  EXPECT_EQ(call(alice, Op::Exists, {"ALICE.MNU"}), okReply({"0"}));
  EXPECT_EQ(call(alice, Op::Rename, {"ALICE.MNU", "ALICE.X"}), error(ErrorKind::AccessDenied));
  EXPECT_EQ(call(alice, Op::List, {"*.*"}), okReply());
  EXPECT_EQ(call(alice, Op::Delete, {"ALICE.*"}), error(ErrorKind::NotFound));
  EXPECT_TRUE(fs::is_symlink(root + "/ALICE.MNU"));
  EXPECT_FALSE(fs::exists(outside + "/missing"));

  // At the user list and at its lock file.
  fs::create_symlink(outside + "/secret", root + "/USERLIST.MNU");
  EXPECT_NE(call(alice, Op::ListLock).code, 0);
  fs::remove(root + "/USERLIST.MNU");
  fs::remove(root + "/.userlist.lock");
  fs::create_symlink(outside + "/lock", root + "/.userlist.lock");
  EXPECT_NE(call(alice, Op::ListLock).code, 0);
  StoreSession& bob = open(root);
  bob.caller.owner = "BOB";
  EXPECT_NE(call(bob, Op::Hello).code, 0) << "the owners' record is kept under the same lock";
  EXPECT_FALSE(fs::exists(outside + "/lock"));
  EXPECT_EQ(slurp(outside + "/secret"), "outside");
  EXPECT_EQ(fs::directory_iterator(outside)->path().filename(), "secret");
}

TEST_F(StoreServer, AFifoOrFolderAtAMenuNameIsRefusedWithoutWaiting) {
  ASSERT_EQ(mkfifo((root + "/ALICE.MNU").c_str(), 0600), 0);
  fs::create_directory(root + "/ALICE.F");
  EXPECT_EQ(call(alice, Op::Read, {"ALICE.MNU"}), error(ErrorKind::AccessDenied));
  EXPECT_EQ(call(alice, Op::Read, {"ALICE.F"}), error(ErrorKind::AccessDenied));
  EXPECT_EQ(call(alice, Op::Write, {"ALICE.F", "x"}), error(ErrorKind::AccessDenied));
  EXPECT_TRUE(fs::is_directory(root + "/ALICE.F"));
}

// A writer killed between its temporary and the rename leaves the temporary; the next write of the
// same file removes it, but never one of a writer still alive.
TEST_F(StoreServer, TheNextWriteSweepsTemporariesOfDeadWriters) {
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string stray = ".tmp/ALICE.MNU.tmp-" + std::to_string(dead);
  const std::string live = ".tmp/ALICE.MNU.tmp-1";  // init never dies
  const std::string others = ".tmp/BOB.MNU.tmp-" + std::to_string(dead);
  fs::create_directory(root + "/.tmp");
  for (const std::string& n : {stray, live, others}) put(root + "/" + n, "cut");
  EXPECT_EQ(call(alice, Op::Write, {"ALICE.MNU", "whole"}), okReply());
  EXPECT_FALSE(fs::exists(root + "/" + stray));
  EXPECT_TRUE(fs::exists(root + "/" + live));
  EXPECT_TRUE(fs::exists(root + "/" + others));
  EXPECT_EQ(std::distance(fs::directory_iterator(root + "/.tmp"), fs::directory_iterator()), 2)
      << "the write left no temporary of its own";
  EXPECT_EQ(call(alice, Op::List, {"*.*"}), okReply({"ALICE.MNU"}));
}

TEST(StoreConnection, TakesTheLowestFreeNumberAndRefusesALinkedFolder) {
  char pattern[] = "/tmp/store-conn-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  int rootFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  auto first = network::takeStoreConnection(rootFd, 0700, 0600);
  auto second = network::takeStoreConnection(rootFd, 0700, 0600);
  EXPECT_EQ(first.number, 1) << first.error;
  EXPECT_EQ(second.number, 2) << second.error;
  close(first.lockFd);
  auto again = network::takeStoreConnection(rootFd, 0700, 0600);
  EXPECT_EQ(again.number, 1);
  close(again.lockFd);
  close(second.lockFd);

  fs::remove_all(dir + "/.connections");
  fs::create_directory(dir + "/elsewhere");
  fs::create_directory_symlink(dir + "/elsewhere", dir + "/.connections");
  auto linked = network::takeStoreConnection(rootFd, 0700, 0600);
  EXPECT_EQ(linked.number, 0);
  EXPECT_NE(linked.error, "");
  EXPECT_TRUE(fs::is_empty(dir + "/elsewhere"));
  close(rootFd);
  fs::remove_all(dir);
}

// Over a socket: pipelined requests are answered in order, and a malformed frame ends the
// connection.
TEST_F(StoreServer, ServesAConnectionUntilAMalformedFrame) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  StoreSession& s = open(root);
  s.caller.owner = "ALICE";
  std::string out = *encodeFrame(request(Op::Hello)) + *encodeFrame(request(Op::Write, {"ALICE.F", "x"})) +
                    *encodeFrame(request(Op::Read, {"ALICE.F"}));
  std::string bad;
  appendLength(bad, kMaxFrameBytes + 1);
  out += bad + *encodeFrame(request(Op::Write, {"ALICE.F", "after"}));
  ASSERT_EQ(write(sv[1], out.data(), out.size()), static_cast<ssize_t>(out.size()));
  network::serveConnection(s, sv[0]);
  close(sv[0]);
  std::string in;
  char buf[4096];
  ssize_t n;
  while ((n = read(sv[1], buf, sizeof buf)) > 0) in.append(buf, static_cast<std::size_t>(n));
  close(sv[1]);
  std::vector<Message> replies;
  Message m;
  while (takeFrame(in, m) == FrameStatus::Complete) replies.push_back(m);
  EXPECT_EQ(replies, (std::vector<Message>{okReply({"ALICE", "7"}), okReply(), okReply({"x"})}));
  EXPECT_TRUE(in.empty());
  EXPECT_EQ(slurp(root + "/ALICE.F"), "x");
}

// What the store refuses or fails goes to its log, one line each, with the caller and the file but
// never what was to be written; the answers that are part of the work do not, and a caller who
// keeps asking cannot flood it.
TEST_F(StoreServer, LogsRefusalsWithoutContentAndWithoutFlooding) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  StoreSession& s = open(root);
  s.caller.owner = "ALICE";
  std::vector<std::string> logged;
  s.log = [&logged](const std::string& line) { logged.push_back(line); };
  std::string out = *encodeFrame(request(Op::Hello)) + *encodeFrame(request(Op::Read, {"ALICE.X"})) +
                    *encodeFrame(request(Op::MayActAs, {"BOB"})) +
                    *encodeFrame(request(Op::Write, {"BOB.MNU", "secret-content"})) +
                    *encodeFrame(request(Op::Read, {"A\nB"}));
  for (int i = 0; i < 25; ++i) out += *encodeFrame(request(Op::Delete, {"BOB.*"}));
  std::string bad;
  appendLength(bad, kMaxFrameBytes + 1);
  out += bad;
  ASSERT_EQ(write(sv[1], out.data(), out.size()), static_cast<ssize_t>(out.size()));
  network::serveConnection(s, sv[0]);
  close(sv[0]);
  close(sv[1]);
  const std::string uid = std::to_string(getuid());
  ASSERT_EQ(logged.size(), 22u);
  EXPECT_EQ(logged[0], "write BOB.MNU: refused for uid " + uid + " (ALICE)");
  EXPECT_EQ(logged[1], "read A?B: bad name for uid " + uid + " (ALICE)");
  EXPECT_EQ(logged[2], "delete BOB.*: refused for uid " + uid + " (ALICE)");
  EXPECT_EQ(logged[20], "uid " + uid + ": further refusals of this connection are not logged");
  EXPECT_EQ(logged[21], "a malformed request from uid " + uid + " ended its connection");
  for (const std::string& line : logged) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

}  // namespace
