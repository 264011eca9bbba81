// Connection numbers, as the store's helper takes them for a login: the lowest free one, held for
// as long as its holder lives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "network/store_server.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Each test works on a store root of its own: a fresh temporary folder, reached through the open
// directory descriptor that takeStoreConnection expects.
class ConnectionNumbers : public ::testing::Test {
 protected:
  void SetUp() override { rootFd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }
  void TearDown() override { close(rootFd); }
  // Passes no user, and 250 such calls in a row succeed below, so the limit of sixteen does not
  // apply to numbers taken this way.
  network::StoreConnection take() {
    auto taken = network::takeStoreConnection(rootFd, 0700, 0600);
    EXPECT_EQ(taken.error, "");
    return taken;
  }
  // Closing the descriptors is what gives a number back. The reset matters where a holder is
  // released twice, as greedy.front() is: without it the second call would close descriptor
  // numbers that may belong to another holder by then.
  static void release(network::StoreConnection& held) {
    if (held.lockFd >= 0) close(held.lockFd);
    if (held.userSlotFd >= 0) close(held.userSlotFd);
    held = {};
  }
  corridor::testing::TempFolder folder{"cordo-conn"};
  // Must stay below folder: members are initialised in the order they are declared.
  std::string root = folder.path();
  int rootFd = -1;
};

TEST_F(ConnectionNumbers, HoldersGetTheLowestFreeNumbers) {
  auto first = take(), second = take();
  EXPECT_EQ(first.number, 1);
  EXPECT_EQ(second.number, 2);
  EXPECT_TRUE(fs::is_directory(root + "/.connections"));
  release(first);
  auto again = take();
  EXPECT_EQ(again.number, 1);
  release(again);
  release(second);
}

// The lock dies with the process that held it, however it ends.
TEST_F(ConnectionNumbers, ANumberIsFreeAgainWhenItsHolderDies) {
  // The child sends its number through report, then blocks on hold, so the parent decides when it
  // dies.
  int report[2], hold[2];
  ASSERT_EQ(pipe(report), 0);
  ASSERT_EQ(pipe(hold), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);  // never outlive the test
    close(report[0]);
    // Were the child to keep this write end, its read below would never see end of file.
    close(hold[1]);
    auto taken = network::takeStoreConnection(rootFd, 0700, 0600);
    char number = static_cast<char>(taken.number);
    if (write(report[1], &number, 1) != 1) _exit(2);
    char c;
    (void)!read(hold[0], &c, 1);  // until the parent lets go
    // Ends without calling release, so the lock goes because the kernel closes the descriptors.
    _exit(0);
  }
  // With this copy closed, a child that dies before writing gives end of file here instead of a
  // read that blocks.
  close(report[1]);
  close(hold[0]);
  char childNumber = 0;
  ASSERT_EQ(read(report[0], &childNumber, 1), 1);
  EXPECT_EQ(childNumber, 1);

  auto whileAlive = take();
  EXPECT_EQ(whileAlive.number, 2);
  release(whileAlive);

  close(hold[1]);
  int status = 0;
  // The wait must come before the next take: until the child is gone it may still hold number 1.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  auto afterDeath = take();
  EXPECT_EQ(afterDeath.number, 1);
  release(afterDeath);
  close(report[0]);
}

TEST_F(ConnectionNumbers, CommandsStartedBySessionDoNotInheritTheLock) {
  auto held = take();
  ASSERT_GE(held.lockFd, 0);
  EXPECT_TRUE(fcntl(held.lockFd, F_GETFD) & FD_CLOEXEC);
  release(held);
}

TEST_F(ConnectionNumbers, AllTwoHundredFiftyTakenIsAnError) {
  std::vector<network::StoreConnection> all;
  for (int i = 1; i <= 250; ++i) all.push_back(take());
  EXPECT_EQ(all.back().number, 250);
  // Called directly, since take() expects an empty error.
  auto none = network::takeStoreConnection(rootFd, 0700, 0600);
  EXPECT_EQ(none.number, 0);
  EXPECT_NE(none.error.find("no free connection number"), std::string::npos);
  EXPECT_EQ(none.error.find('\n'), std::string::npos);
  for (auto& h : all) release(h);
}

// On a shared store one user cannot take every number: the others still get theirs.
TEST_F(ConnectionNumbers, OneUserHoldsSixteenAtMost) {
  std::vector<network::StoreConnection> greedy;
  for (int i = 1; i <= 16; ++i) greedy.push_back(network::takeStoreConnection(rootFd, 0700, 0600, 4242));
  EXPECT_EQ(greedy.back().number, 16);
  auto seventeenth = network::takeStoreConnection(rootFd, 0700, 0600, 4242);
  EXPECT_EQ(seventeenth.number, 0);
  EXPECT_EQ(seventeenth.error, "this user has 16 sessions open already");
  auto other = network::takeStoreConnection(rootFd, 0700, 0600, 4343);
  // Numbers are shared between users: 1 to 16 are held by user 4242, so 17 is the lowest free.
  EXPECT_EQ(other.number, 17);
  release(greedy.front());
  auto again = network::takeStoreConnection(rootFd, 0700, 0600, 4242);
  EXPECT_EQ(again.number, 1) << "a session that ended gives its place back";
  for (auto& h : greedy) release(h);
  release(other);
  release(again);
}

TEST_F(ConnectionNumbers, AMenuRootWithoutRightsIsAnError) {
  fs::create_directory(root + "/missing");
  // Opened before the folder is removed: the descriptor stays valid, but nothing can be created in
  // a removed folder, not even by root, whom permission bits would not stop.
  int goneFd = open((root + "/missing").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fs::remove(root + "/missing");
  auto taken = network::takeStoreConnection(goneFd, 0700, 0600);
  close(goneFd);
  EXPECT_EQ(taken.number, 0);
  EXPECT_NE(taken.error.find("cannot create"), std::string::npos);
}

}  // namespace
