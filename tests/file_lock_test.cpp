// The exclusive lock that keeps workstations apart on the shared files of the menu root.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "scripted_console.h"

namespace corridor {
namespace {

// Whether another workstation could take the lock now: flock conflicts between two opens of the
// file even within one process.
bool freeForOthers(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

TEST(FileLock, IsHeldUntilItGoesAwayWhereverItWasMoved) {
  testing::ScriptedConsole t;
  const std::string path = t.root() + "/.userlist.lock";
  DosFiles::Lock outer;
  EXPECT_FALSE(outer.held());
  {
    DosFiles::Lock lock = t.con.files().lockExclusive("..\\.userlist.lock");
    ASSERT_TRUE(lock.held()) << "the lock file is made when missing";
    EXPECT_FALSE(freeForOthers(path));
    DosFiles::Lock moved = std::move(lock);
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(freeForOthers(path)) << "a move keeps the one lock";
    outer = std::move(moved);
  }
  EXPECT_TRUE(outer.held());
  EXPECT_FALSE(freeForOthers(path)) << "the moved-from locks going away release nothing";
  outer = DosFiles::Lock{};
  EXPECT_TRUE(freeForOthers(path)) << "replacing the lock releases it";

  EXPECT_FALSE(t.con.files().lockExclusive("..\\missing-folder\\x.lock").held());
}

}  // namespace
}  // namespace corridor
