// Menu files are shared by every workstation of a user and rewritten whole: whatever happens to a
// writer, a reader finds the old file or the new one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "scripted_console.h"

namespace corridor {
namespace {

// Two versions of a large menu file, so that a write takes long enough to be cut in the middle.
std::string version(char fill) {
  std::string out;
  for (int i = 0; i < 78; ++i) out += std::string(200, fill) + "\r\n";
  for (int c : {7, 7, 7, 0, 0, 7}) out += " " + std::to_string(c) + " \r\n";
  return out;
}

// A writer that rewrites the file over and over until it is killed.
pid_t startWriter(const std::string& name, const std::string& bytes) {
  pid_t pid = ::fork();
  if (pid == 0) {
    HostFiles files;
    for (;;) {
      if (files.openForWriting(name)) {
        if (!files.writeFileText(bytes)) ::_exit(2);
        files.closeAll();
      }
    }
  }
  return pid;
}

TEST(AtomicWrite, AKilledOrRacingWriterLeavesAWholeFile) {
  testing::ScriptedConsole t;
  const std::string a = version('a'), b = version('b');
  t.writeFile("ALICE.MNU", a);
  for (int round = 0; round < 20; ++round) {
    // Two sessions write the same file at once; both are killed at a moment of no one's choosing.
    pid_t one = startWriter("..\\ALICE.MNU", a);
    pid_t two = startWriter("..\\ALICE.MNU", b);
    ASSERT_GT(one, 0);
    ASSERT_GT(two, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(500 + 997 * round % 7000));
    ::kill(one, SIGKILL);
    std::string during = t.readFile("ALICE.MNU");
    EXPECT_TRUE(during == a || during == b) << "round " << round << ": " << during.size() << " bytes";
    ::kill(two, SIGKILL);
    ::waitpid(one, nullptr, 0);
    ::waitpid(two, nullptr, 0);
    std::string after = t.readFile("ALICE.MNU");
    EXPECT_TRUE(after == a || after == b) << "round " << round << ": " << after.size() << " bytes";
  }
  // What a killed writer leaves behind is a hidden temporary file, which no listing of the
  // program's sees.
  EXPECT_EQ(t.files.listFiles("..\\ALICE.*"), std::vector<std::string>{"ALICE.MNU"});
}

}  // namespace
}  // namespace corridor
