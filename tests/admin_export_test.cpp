// The export form of a user's menus: every file reads back byte for byte, and a text that is not
// an export is refused at the line that shows it.
#include <gtest/gtest.h>

#include "network/admin_export.h"

namespace network {
namespace {

TEST(MenuExport, ReadsBackEveryFileByteForByte) {
  // The length 28 keeps the bytes after the nul, where a string made from the bare literal would
  // end. "\x1d" stands apart from "ABCJ" because A, B and C are hex digits and would be drawn into
  // the escape.
  const std::string contents[] = {
      "",
      "\r\n",
      "one line\r\n",
      "no line end",
      " 7 \r\n 0 \r\n",
      std::string("\x1d" "ABCJ\r\n", 7),
      "a lone\nline feed\rand carriage return\r",
      "back\\slash \\x41 and | bars |\r\n",
      std::string("nul \0 and high \xff\xe9 bytes\r\n\r\n", 28),
      "\r\n\r\n\r\nlast",
  };
  MenuExport menus{"ALICE", {}};
  int n = 0;
  // The names run ALICE.0, ALICE.1 and so on; the number keeps them apart, since an export naming
  // a file twice is refused.
  for (const std::string& c : contents) menus.files.emplace_back("ALICE." + std::to_string(n++), c);
  const std::string text = writeMenuExport(menus);
  for (char c : text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << "the export is printable text";
  MenuExport back;
  std::string error;
  ASSERT_TRUE(readMenuExport(text, back, error)) << error;
  EXPECT_EQ(back.owner, "ALICE");
  ASSERT_EQ(back.files.size(), menus.files.size());
  for (std::size_t i = 0; i < menus.files.size(); ++i) EXPECT_EQ(back.files[i], menus.files[i]) << i;
  // Line ends changed to CR LF on the way, as a text file copied through another system may be.
  std::string crlf;
  // The check above allows no raw carriage return in the text, so here each one belongs to a line
  // end. back still holds the first reading, so the comparison also demands that a new reading
  // replaces it.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ASSERT_TRUE(readMenuExport(crlf, back, error)) << error;
  EXPECT_EQ(back.files, menus.files);
}

TEST(MenuExport, RefusesWhatIsNoExportAtItsLine) {
  const struct {
    std::string text, error;
  } cases[] = {
      {"", "line 0: the export ends before its user is named"},
      {"hello\n", "line 1: not an export of corridor-admin"},
      {"# c\ncorridor-menus 1\nfile A.MNU\n", "line 3: \"user NAME\" comes after the first line"},
      {"corridor-menus 1\nuser ../X\n", "line 2: \"../X\" is no user name"},
      {"corridor-menus 1\nuser A\nfile B.MNU\n", "line 3: \"B.MNU\" is no file of A"},
      {"corridor-menus 1\nuser A\nfile A.MNU\nno bars\n", "line 4: a line of a file stands between bars"},
      {"corridor-menus 1\nuser A\nfile A.MNU\n|\\q|\n", "line 4: a backslash stands for \\\\ or \\xHH only"},
      {"corridor-menus 1\nuser A\nfile A.MNU\n|\\x4|\n", "line 4: a backslash stands for \\\\ or \\xHH only"},
      {"corridor-menus 1\nuser A\nfile A.MNU\n|x|\n", "line 4: the last file has no \"end\""},
      {"corridor-menus 1\nuser A\nfile A.MNU\nend\nfile a.mnu\nend\n", "line 5: a.mnu stands twice"},
      {"corridor-menus 1\nuser A\nfile A.MNU\nend without line end\n", "line 4: an empty file cannot lack"},
      {"corridor-menus 1\nuser A\nend\n", "line 3: \"file NAME\" or the end of the export expected"},
  };
  for (const auto& c : cases) {
    MenuExport menus;
    std::string error;
    EXPECT_FALSE(readMenuExport(c.text, menus, error)) << c.text;
    // Searching backwards from position 0 can match only at the very start, so an expected text
    // may be just the beginning of the message.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << "\n" << error;
  }
}

}  // namespace
}  // namespace network
