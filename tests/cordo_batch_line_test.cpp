// Taking batch lines apart: the built-ins as COMMAND.COM recognised them, everything else for the
// shell, exactly as written.
#include <gtest/gtest.h>

#include "cordo/batch_line.h"

using cordo::BatchVerb;

namespace {

// One batch line and what the parser must make of it. For a built-in the argument is the text
// after its name; for a shell line it is the whole line without outer blanks.
struct LineCase {
  const char* line;
  BatchVerb verb;
  const char* argument;
  // True when the line begins with @, however many there are.
  bool hidden;
  // The command whose output feeds a built-in: "ls -l | more" gives More with "ls -l" here.
  const char* pipedFrom;
  // The command a built-in feeds: "mem /c | grep bash" gives Mem with "/c" as argument and "grep
  // bash" here. A pipe with no built-in in it stays whole in the argument.
  const char* pipedInto;
};

TEST(ParseBatchLine, RecognisesBuiltInsAndLeavesTheRestToTheShell) {
  // Built-in names match in any case, but arguments keep theirs. Echo gives up exactly one blank,
  // so a second one stays in the text, and with a redirection it goes to the shell. A name must
  // end properly: "cd.." changes directory while "cdrecord" and "more.sh" are shell commands. Only
  // a real pipe into more counts, not "||" or a bar in quotes.
  const LineCase cases[] = {
      {"@echo off", BatchVerb::EchoOff, "", true, "", ""},
      {"ECHO Off  ", BatchVerb::EchoOff, "", false, "", ""},
      {"echo on", BatchVerb::EchoOn, "", false, "", ""},
      {"echo Type [Cordo] to return to the menu", BatchVerb::EchoText, "Type [Cordo] to return to the menu", false, "", ""},
      {"echo  two  blanks", BatchVerb::EchoText, " two  blanks", false, "", ""},
      {"echo.", BatchVerb::EchoText, "", false, "", ""},
      {"echo", BatchVerb::EchoStatus, "", false, "", ""},
      {"echo hi > out.txt", BatchVerb::Shell, "echo hi > out.txt", false, "", ""},
      {"cls", BatchVerb::Cls, "", false, "", ""},
      {"@@ cls", BatchVerb::Cls, "", true, "", ""},
      {"cd ..", BatchVerb::ChangeDir, "..", false, "", ""},
      {"cd..", BatchVerb::ChangeDir, "..", false, "", ""},
      {"cd\\HOME\\ALICE\\SRC", BatchVerb::ChangeDir, "\\HOME\\ALICE\\SRC", false, "", ""},
      {"cd\\", BatchVerb::ChangeDir, "\\", false, "", ""},
      {"CHDIR sub dir", BatchVerb::ChangeDir, "sub dir", false, "", ""},
      {"cd \"My Files\"", BatchVerb::ChangeDir, "My Files", false, "", ""},
      {"cd", BatchVerb::ChangeDir, "", false, "", ""},
      {"cdrecord -v", BatchVerb::Shell, "cdrecord -v", false, "", ""},
      {"f:", BatchVerb::SwitchDrive, "F", false, "", ""},
      {"C:", BatchVerb::SwitchDrive, "C", false, "", ""},
      {"pause", BatchVerb::Pause, "", false, "", ""},
      {"mem", BatchVerb::Mem, "", false, "", ""},
      {"mem/c | more", BatchVerb::More, "", false, "mem/c", ""},
      {"ls -l | more", BatchVerb::More, "", false, "ls -l", ""},
      {"cat a | sort | MORE", BatchVerb::More, "", false, "cat a | sort", ""},
      {"mem /c | grep bash", BatchVerb::Mem, "/c", false, "", "grep bash"},
      {"ls | grep x", BatchVerb::Shell, "ls | grep x", false, "", ""},
      {"make || more", BatchVerb::Shell, "make || more", false, "", ""},
      {"grep 'a|more' notes", BatchVerb::Shell, "grep 'a|more' notes", false, "", ""},
      {"more < notes.txt", BatchVerb::More, "< notes.txt", false, "", ""},
      {"more.sh", BatchVerb::Shell, "more.sh", false, "", ""},
      {"logout", BatchVerb::Logout, "", false, "", ""},
      {"cordo", BatchVerb::Cordo, "", false, "", ""},
      {"CORDO", BatchVerb::Cordo, "", false, "", ""},
      {"cordo.sh", BatchVerb::Shell, "cordo.sh", false, "", ""},
      {"rem a remark", BatchVerb::Nothing, "", false, "", ""},
      {":label", BatchVerb::Nothing, "", false, "", ""},
      {"", BatchVerb::Nothing, "", false, "", ""},
      {"   ls -l  ", BatchVerb::Shell, "ls -l", false, "", ""},
      {"top", BatchVerb::Shell, "top", false, "", ""},
  };
  // The trace names the batch line in any failure, since the checks alone would not tell the rows
  // apart.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    cordo::BatchLine line = cordo::parseBatchLine(c.line);
    EXPECT_EQ(line.verb, c.verb);
    EXPECT_EQ(line.argument, c.argument);
    EXPECT_EQ(line.hideEcho, c.hidden);
    EXPECT_EQ(line.pipedFrom, c.pipedFrom);
    EXPECT_EQ(line.pipedInto, c.pipedInto);
  }
}

// A line end closes a line and opens none, so "b" with or without one is the last entry, while an
// empty line in the middle is kept.
TEST(SplitBatchLines, TakesCrLfAndLfAndALastLineWithoutEnd) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(cordo::splitBatchLines("@echo off\r\ncls\r\nlogout"), (Lines{"@echo off", "cls", "logout"}));
  EXPECT_EQ(cordo::splitBatchLines("a\nb\n"), (Lines{"a", "b"}));
  EXPECT_EQ(cordo::splitBatchLines("a\r\n\r\nb\r\n"), (Lines{"a", "", "b"}));
  // Empty input gives no lines at all, not one empty line.
  EXPECT_EQ(cordo::splitBatchLines(""), Lines{});
  // The byte 1A is the DOS end-of-file mark: it and everything behind it are dropped, without
  // leaving an empty line.
  EXPECT_EQ(cordo::splitBatchLines("cordo\r\n\x1a" "garbage"), Lines{"cordo"});
}

}  // namespace
