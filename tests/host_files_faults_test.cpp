// What the host's files do when things go wrong: writers killed in the middle, lists larger than
// any menu, failures named in the host's own words.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "common/ascii.h"
#include "scripted_console.h"
#include "users/user_registry.h"

namespace corridor {
namespace {

using testing::ScriptedConsole;

// The hidden temporaries of `leaf` in `dir`, whatever their form.
std::vector<std::string> temporariesOf(const std::string& dir, const std::string& leaf) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string n = e.path().filename();
    if (n.rfind("." + leaf + ".", 0) == 0) found.push_back(n);
  }
  return found;
}

// This host's name as the temporaries of its writers carry it.
std::string hostTag() {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  std::string tag;
  for (const char* c = host; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c)) || *c == '-') tag.push_back(*c);
  return tag.empty() ? "host" : tag;
}

// A writer that rewrites `name` with a large content until it is killed.
pid_t startWriter(const std::string& name) {
  pid_t pid = ::fork();
  if (pid == 0) {
    HostFiles files;
    const std::string bytes(4 << 20, 'x');
    for (;;) {
      if (files.openForWriting(name) && files.writeFileText(bytes)) files.closeAll();
    }
  }
  return pid;
}

TEST(HostFilesTemporaries, WritersKilledMidWriteLeaveNothingAfterTheNextWrite) {
  ScriptedConsole t;
  int leftBehind = 0;
  for (int round = 0; round < 12; ++round) {
    pid_t writer = startWriter("..\\ALICE.MNU");
    ASSERT_GT(writer, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + round % 5));
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    leftBehind += static_cast<int>(temporariesOf(t.root(), "ALICE.MNU").size());
  }
  ASSERT_GT(leftBehind, 0) << "no kill came during a write: the test proves nothing";
  ASSERT_TRUE(t.files.openForWriting("..\\ALICE.MNU"));
  ASSERT_TRUE(t.files.writeFileLine("kept"));
  ASSERT_TRUE(t.files.closeAll());
  EXPECT_EQ(temporariesOf(t.root(), "ALICE.MNU"), std::vector<std::string>{});
  EXPECT_EQ(t.readFile("ALICE.MNU"), "kept\r\n");
}

TEST(HostFilesTemporaries, TheTemporariesOfLiveWritersAndOfOtherFilesStay) {
  ScriptedConsole t;
  const std::string tag = hostTag();
  // A live writer: this test's parent process stands for one.
  const std::string live = ".ALICE.MNU.tmp-" + tag + "-" + std::to_string(::getppid());
  const std::string otherHost = ".ALICE.MNU.tmp-elsewhere-999999";
  const std::string otherFile = ".BOB.MNU.tmp-" + tag + "-999999";
  const std::string oldFresh = ".ALICE.MNU.a1B2c3", oldStale = ".ALICE.MNU.Z9y8X7";
  for (const std::string& n : {live, otherHost, otherFile, oldFresh, oldStale}) t.writeFile(n, "part");
  const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
  std::filesystem::last_write_time(t.root() + "/" + oldStale, longAgo);

  ASSERT_TRUE(t.files.openForWriting("..\\ALICE.MNU"));
  ASSERT_TRUE(t.files.closeAll());
  for (const std::string& n : {live, otherHost, otherFile, oldFresh}) EXPECT_TRUE(t.exists(n)) << n;
  EXPECT_FALSE(t.exists(oldStale)) << "a temporary of an earlier version, untouched for hours";
}

// The entries of `dir` whose names equal `name` ignoring case.
std::vector<std::string> spellingsOf(const std::string& dir, const std::string& name) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (equalsIgnoringAsciiCase(e.path().filename().string(), name)) found.push_back(e.path().filename());
  return found;
}

// The name is resolved and the dead temporaries swept in one look through the folder: the file
// lands under the spelling already there, and only the dead writers' temporaries of that
// spelling go, whether the name was there exactly, in another case, or not at all.
TEST(HostFilesTemporaries, AWriteLandsOnTheSpellingThereAndSweepsItsDeadTemporaries) {
  struct Case {
    const char* there;     // the file before the write, "" for none
    const char* written;   // the DOS name written, from the connection folder
    const char* expected;  // the one spelling after it
  } cases[] = {
      {"ALICE.MNU", "..\\ALICE.MNU", "ALICE.MNU"},
      {"alice.mnu", "..\\ALICE.MNU", "alice.mnu"},
      {"", "..\\ALICE.MNU", "ALICE.MNU"},
      {"Alice.Mnu", "../alice.MNU", "Alice.Mnu"},
  };
  const std::string tag = hostTag();
  for (const Case& c : cases) {
    ScriptedConsole t;
    if (*c.there) t.writeFile(c.there, "old");
    const std::string dead = "." + std::string(c.expected) + ".tmp-" + tag + "-999999";
    const std::string live = "." + std::string(c.expected) + ".tmp-" + tag + "-" + std::to_string(::getppid());
    t.writeFile(dead, "part");
    t.writeFile(live, "part");
    ASSERT_TRUE(t.files.openForWriting(c.written)) << c.written;
    ASSERT_TRUE(t.files.writeFileLine("new"));
    ASSERT_TRUE(t.files.closeAll());
    EXPECT_EQ(spellingsOf(t.root(), c.expected), std::vector<std::string>{c.expected}) << c.there;
    EXPECT_EQ(t.readFile(c.expected), "new\r\n") << c.there;
    EXPECT_FALSE(t.exists(dead)) << c.there;
    EXPECT_TRUE(t.exists(live)) << c.there;
  }
}

// Files of the session folder are not flushed to the disk; they are still replaced whole, keep
// their mode, and a file outside the folder (reached through it, too) is written as any other.
TEST(HostFilesSessionFolder, FilesInAndOutOfItAreReplacedWholeKeepingTheirMode) {
  ScriptedConsole t;
  HostFiles files;
  files.setSessionFolder(t.root() + "/7");
  const std::string names[] = {"choice.bat", t.root() + "/7/ROOT.tmp", "..\\ALICE.MNU", "..\\7\\..\\BOB.MNU"};
  const std::string paths[] = {"7/choice.bat", "7/ROOT.tmp", "ALICE.MNU", "BOB.MNU"};
  for (int i = 0; i < 4; ++i) {
    t.writeFile(paths[i], "old");
    std::filesystem::permissions(t.root() + "/" + paths[i], std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
    ASSERT_TRUE(files.openForWriting(names[i])) << names[i];
    ASSERT_TRUE(files.writeFileLine("new " + paths[i]));
    ASSERT_TRUE(files.closeAll()) << names[i];
    EXPECT_EQ(t.readFile(paths[i]), "new " + paths[i] + "\r\n");
    EXPECT_EQ(std::filesystem::status(t.root() + "/" + paths[i]).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read)
        << paths[i];
  }
  EXPECT_EQ(temporariesOf(t.root() + "/7", "choice.bat"), std::vector<std::string>{});
}

// 1,000,000 names, about 10 MB: far over what a menu file holds, well under what a disk does.
std::string millionNames() {
  std::string list;
  list.reserve(11'000'000);
  for (int i = 0; i < 1'000'000; ++i) list += "U" + std::to_string(i) + "\r\n";
  return list;
}

TEST(HostFilesLargeLists, AMillionNamesAreReadWholeAndKeptWhole) {
  ScriptedConsole t;
  const std::string list = millionNames();
  t.writeFile("userlist.mnu", list);
  const std::vector<std::string> names = readUserList(t.con);
  ASSERT_EQ(names.size(), 1'000'000u);
  EXPECT_EQ(names.front(), "U0");
  EXPECT_EQ(names.back(), "U999999");

  // A registered user far down the list starts without a registration; a new one is added to
  // the list, which keeps every other name.
  MenuSession s;
  s.owner = "U999998";
  s.server = "ACCT1";
  EXPECT_EQ(testing::runFlow([&] { runRegistryCheck(t.con, s); }), testing::Outcome::Returned);
  ASSERT_TRUE(changeUserList(t.con, [](std::vector<std::string>& l) { l.push_back("ZED"); }));
  EXPECT_EQ(readUserList(t.con).size(), 1'000'001u);
}

TEST(HostFilesLargeLists, ALineIsFoundAsTheStoreFindsIt) {
  ScriptedConsole t;
  t.writeFile("userlist.mnu", "BOB\r\nALICE\r\n\r\nANNA\nZED");
  using LineSearch = DosFiles::LineSearch;
  const struct {
    std::string line;
    LineSearch expected;
  } cases[] = {{"ALICE", LineSearch::Found}, {"ANNA", LineSearch::Found},  {"ZED", LineSearch::Found},
               {"", LineSearch::Found},      {"ALIC", LineSearch::Absent}, {"LICE", LineSearch::Absent},
               {"ALICE\r", LineSearch::Absent}, {"BOB\r\nALICE", LineSearch::Absent}};
  for (const auto& c : cases) EXPECT_EQ(t.files.findLine("..\\USERLIST.MNU", c.line), c.expected) << c.line;
  EXPECT_EQ(t.files.findLine("..\\NOBODY.MNU", "ALICE"), LineSearch::Failed);
  EXPECT_EQ(t.files.lastError(), FileError::NotFound);
}

TEST(HostFilesFailures, AreNamedInTheHostsWords) {
  ScriptedConsole t;
  std::filesystem::create_directories(t.root() + "/LIST.MNU");
  EXPECT_FALSE(t.files.openForReading("..\\LIST.MNU"));
  EXPECT_EQ(t.files.lastError(), FileError::AccessDenied);
  EXPECT_EQ(t.files.lastErrorText(), std::strerror(EISDIR));
  EXPECT_FALSE(t.files.openForReading("..\\NONE.MNU"));
  EXPECT_EQ(t.files.lastErrorText(), std::strerror(ENOENT));
}

}  // namespace
}  // namespace corridor
