// corridor-store as a program: how it starts or refuses to, and that a kill at any moment leaves
// every file whole.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "common/ascii.h"
#include "store_client.h"

namespace fs = std::filesystem;
using namespace corridor::store;
using storetest::StoreProcess;

namespace {

const std::string kHelper = std::string(CORRIDOR_BUILD_DIR) + "/network/corridor-store";

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string myMenuName() {
  passwd* pw = getpwuid(getuid());
  return pw ? corridor::toUpperAscii(pw->pw_name) : "";
}

class StoreProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/store-program-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }
  std::string root;
};

TEST_F(StoreProgram, ServesADevelopmentStoreUntilEndOfFile) {
  const std::string owner = myMenuName();
  if (!isPlainBaseName(owner)) GTEST_SKIP() << "this login name cannot be a menu name";
  StoreProcess store(kHelper, {"--root", root, "--fd", "3"});
  EXPECT_EQ(store.call(Op::Hello), okReply({owner, "1"}));
  EXPECT_EQ(store.call(Op::Write, {owner + ".MNU", "menu"}), okReply());
  EXPECT_EQ(store.call(Op::Read, {owner + ".MNU"}), okReply({"menu"}));
  EXPECT_EQ(fs::status(root + "/" + owner + ".MNU").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // The connection number is held while the helper lives.
  StoreProcess second(kHelper, {"--root", root});
  EXPECT_EQ(second.call(Op::Hello), okReply({owner, "2"}));
  EXPECT_EQ(store.finish(), 0);
  EXPECT_EQ(second.finish(), 0);
  StoreProcess third(kHelper, {"--root", root});
  EXPECT_EQ(third.call(Op::Hello), okReply({owner, "1"}));
}

TEST_F(StoreProgram, AMalformedFrameEndsTheConnection) {
  StoreProcess store(kHelper, {"--root", root});
  std::string tooLong;
  appendLength(tooLong, kMaxFrameBytes + 1);
  ASSERT_TRUE(store.sendBytes(tooLong + "xxxx"));
  EXPECT_EQ(store.receive(), std::nullopt);
  EXPECT_EQ(store.waitForExit(), 0);
}

TEST_F(StoreProgram, RefusesToStartWithOneLineOfWhy) {
  fs::create_directory(root + "/root");
  fs::create_directory(root + "/elsewhere");
  fs::create_directory(root + "/linked");
  fs::create_directory_symlink(root + "/elsewhere", root + "/linked/.connections");
  // A root that is not the caller's own: as root a folder given away, otherwise the top folder.
  std::string foreign = "/";
  if (getuid() == 0) {
    foreign = root + "/foreign";
    fs::create_directory(foreign);
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
  }
  const struct {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"no root", {"--fd", "3"}},
      {"missing root", {"--root", root + "/none"}},
      {"foreign root", {"--root", foreign}},
      {"bad policy", {"--root", root + "/root", "--policy", "loose"}},
      {"unknown argument", {"--root", root + "/root", "--verbose", "1"}},
      {"descriptor no socket", {"--root", root + "/root", "--fd", "2"}},
      {"bad descriptor", {"--root", root + "/root", "--fd", "-1"}},
      {"linked connections", {"--root", root + "/linked"}},
  };
  const std::string errFile = root + "/stderr";
  for (const auto& c : cases) {
    StoreProcess store(kHelper, c.args, std::nullopt, {}, errFile);
    EXPECT_EQ(store.waitForExit(), 1) << c.what;
    std::string err = slurp(errFile);
    EXPECT_EQ(err.rfind("corridor-store: ", 0), 0u) << c.what << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ": " << err;
  }
  EXPECT_TRUE(fs::is_empty(root + "/elsewhere"));
}

// The helper is killed at random moments while it replaces a large file: what is there afterwards
// is always the old content or the new, whole, and the next write sweeps what the kill left.
TEST_F(StoreProgram, AKillDuringAWriteLeavesTheOldFileOrTheNew) {
  const std::string owner = myMenuName();
  if (!isPlainBaseName(owner)) GTEST_SKIP() << "this login name cannot be a menu name";
  const std::string name = owner + ".MNU", path = root + "/" + name;
  const std::size_t size = kMaxFrameBytes - 64;
  std::mt19937 random(12345);
  std::string current(size, 'a');
  // Kills spread over about the time a whole start and write takes, so most land inside it.
  std::chrono::steady_clock::time_point started;
  for (int i = 0; i < 2; ++i) {
    started = std::chrono::steady_clock::now();
    StoreProcess store(kHelper, {"--root", root});
    ASSERT_EQ(store.call(Op::Hello)->code, 0);
    ASSERT_EQ(store.call(Op::Write, {name, current}), okReply());
  }
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  const auto spread = static_cast<unsigned>(whole.count() * 2 / 3) + 1;
  int keptOld = 0, gotNew = 0, leftTemporary = 0;
  for (int round = 0; round < 24; ++round) {
    std::string next(size - round * 1000, static_cast<char>('b' + round));
    StoreProcess store(kHelper, {"--root", root});
    ASSERT_TRUE(store.send(request(Op::Hello)));
    ASSERT_TRUE(store.send(request(Op::Write, {name, next})));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % spread));
    kill(store.pid(), SIGKILL);
    store.waitForExit();
    for (auto& e : fs::recursive_directory_iterator(root))
      leftTemporary += e.path().filename().string().find(".tmp-") != std::string::npos;
    std::string now = slurp(path);
    ASSERT_TRUE(now == current || now == next) << "round " << round << ": " << now.size() << " bytes";
    if (now == next) {
      current = next;
      ++gotNew;
    } else {
      ++keptOld;
    }
  }
  std::cout << "kept the old file " << keptOld << " times, had the new one " << gotNew << " times, "
            << leftTemporary << " temporaries left\n";
  StoreProcess store(kHelper, {"--root", root});
  ASSERT_EQ(store.call(Op::Hello)->code, 0);
  ASSERT_EQ(store.call(Op::Write, {name, "last"}), okReply());
  for (auto& e : fs::recursive_directory_iterator(root))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
  EXPECT_EQ(slurp(path), "last");
}

}  // namespace

namespace {

// Every file of the root but the store's own hidden ones, with its bytes.
std::map<std::string, std::string> plainFiles(const std::string& root) {
  std::map<std::string, std::string> files;
  for (auto& e : fs::directory_iterator(root))
    if (e.is_regular_file() && e.path().filename().string()[0] != '.')
      files[e.path().filename().string()] = slurp(e.path().string());
  return files;
}

std::size_t temporariesIn(const std::string& root) {
  std::size_t n = 0;
  for (auto& e : fs::recursive_directory_iterator(root)) n += e.path().filename().string().find(".tmp-") != std::string::npos;
  return n;
}

}  // namespace

// The user list's change and registration's copy are writes too: a kill at any moment of either
// leaves each file as it was or whole in its new form, and the next write of it leaves no temporary.
TEST_F(StoreProgram, AKillDuringTheListChangeOrACopyLeavesWholeFiles) {
  const std::string owner = myMenuName();
  if (!isPlainBaseName(owner) || owner.size() > 7) GTEST_SKIP() << "this login name cannot be a menu name";
  std::string list;
  for (int i = 0; i < 40000; ++i) list += "U" + std::to_string(10000 + i) + "\r\n";
  const std::string bigMenu(kMaxFrameBytes / 2, 'm');
  {
    std::ofstream(root + "/userlist.mnu", std::ios::binary) << list;
    std::ofstream(root + "/DEMO.MNU", std::ios::binary) << bigMenu;
    std::ofstream(root + "/DEMO.A", std::ios::binary) << bigMenu + "a";
    std::ofstream(root + "/DEMO.B", std::ios::binary) << bigMenu + "b";
  }
  std::mt19937 random(777);
  int landed = 0, kept = 0;
  for (int round = 0; round < 24; ++round) {
    const bool listChange = round % 2 == 0;
    const auto before = plainFiles(root);
    StoreProcess store(kHelper, {"--root", root, "--policy", "open"});
    ASSERT_EQ(store.call(Op::Hello)->code, 0);
    const std::string changed = before.at("userlist.mnu") + owner + std::to_string(round % 10) + "\r\n";
    if (listChange) {
      // The lock's answer carries the whole list: read it before the change goes out.
      ASSERT_EQ(store.call(Op::ListLock)->code, 0);
      ASSERT_TRUE(store.send(request(Op::ListWrite, {changed})));
    } else {
      ASSERT_TRUE(store.send(request(Op::CopyUser, {"DEMO"})));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 6000));
    kill(store.pid(), SIGKILL);
    store.waitForExit();
    for (const auto& [name, bytes] : plainFiles(root)) {
      if (name == "userlist.mnu") {
        EXPECT_TRUE(bytes == before.at(name) || bytes == changed) << "round " << round << ": the list is cut";
        if (listChange) ++(bytes == changed ? landed : kept);
      } else if (name.rfind(owner + ".", 0) == 0) {
        const std::string from = "DEMO" + name.substr(owner.size());
        EXPECT_EQ(bytes, before.count(name) ? before.at(name) : slurp(root + "/" + from))
            << "round " << round << ": " << name << " is cut";
      } else {
        EXPECT_EQ(bytes, before.at(name)) << "round " << round << ": " << name << " changed";
      }
    }
    // The next registration starts from nothing of this user's.
    for (const auto& [name, bytes] : plainFiles(root))
      if (name.rfind(owner + ".", 0) == 0) fs::remove(root + "/" + name);
  }
  std::cout << "the list change landed " << landed << " times and was cut off before its rename " << kept
            << " times\n";
  StoreProcess store(kHelper, {"--root", root, "--policy", "open"});
  ASSERT_EQ(store.call(Op::Hello)->code, 0);
  ASSERT_EQ(store.call(Op::ListLock)->code, 0);
  ASSERT_EQ(store.call(Op::ListWrite, {list}), okReply());
  ASSERT_EQ(store.call(Op::CopyUser, {"DEMO"}), okReply());
  EXPECT_EQ(temporariesIn(root), 0u);
  EXPECT_EQ(slurp(root + "/userlist.mnu"), list);
  EXPECT_EQ(slurp(root + "/" + owner + ".B"), bigMenu + "b");
}

// A menu program killed half way through sending a request: the helper sees its end of file in the
// middle of a frame and changes nothing.
TEST_F(StoreProgram, ARequestCutShortByAKilledClientChangesNothing) {
  const std::string owner = myMenuName();
  if (!isPlainBaseName(owner)) GTEST_SKIP() << "this login name cannot be a menu name";
  const std::string path = root + "/" + owner + ".MNU";
  std::ofstream(path, std::ios::binary) << "old menu";
  const auto frame = encodeFrame(request(Op::Write, {owner + ".MNU", std::string(100000, 'n')}));
  ASSERT_TRUE(frame);
  for (std::size_t cut : {std::size_t{2}, std::size_t{9}, frame->size() / 2, frame->size() - 1}) {
    StoreProcess store(kHelper, {"--root", root});
    ASSERT_EQ(store.call(Op::Hello)->code, 0);
    ASSERT_TRUE(store.sendBytes(frame->substr(0, cut)));
    EXPECT_EQ(store.finish(), 0) << "cut after " << cut << " bytes";
    EXPECT_EQ(slurp(path), "old menu") << "cut after " << cut << " bytes";
    EXPECT_EQ(temporariesIn(root), 0u);
  }
}
