/*
 * Checks, byte for byte, what is read from and written to three kinds of file: the menu file, the
 * state file and the hand-off batch. A test usually places exact bytes in the scripted console's
 * directory or fills a session, makes one call, and then compares both the session and the file.
 * Reading has side effects that many tests turn on: an absent or incomplete menu file is written
 * out in full by readMenuFile but not by rereadMenuFile, and restoreState deletes a state file it
 * could read whole. The tests of the scrambler cover the text form in which protected items and
 * their password are stored.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "menu/menu_writer.h"
#include "scripted_console.h"
#include "menu/menu_files.h"
#include "host/sodium_password_hasher.h"

namespace corridor {
namespace {

using testing::menuFileBytes;
using testing::Outcome;
using testing::ScriptedConsole;

// This byte has two uses: it marks the start of a protected line, and inside the scrambled text it
// parts the field from the password.
const std::string Sep(1, '\x1d');
// A menu file has three lines for each of its 26 slots, description, directory and command line,
// hence 78 empty lines when no slot is used.
const std::string EmptyItems = [] {
  std::string s;
  for (int i = 0; i < 78; ++i) s += "\r\n";
  return s;
}();

// Numbers are stored with a blank on either side, so 7 becomes " 7 " and a line end. The tests
// compare whole files, so the blanks count.
std::string colourLines(std::initializer_list<int> colours) {
  std::string s;
  for (int c : colours) s += " " + std::to_string(c) + " \r\n";
  return s;
}

// Only the leading separator stays readable; field, inner separator and password are scrambled
// together as one text. Every protected line therefore carries the password itself.
std::string protectedLine(const std::string& field, const std::string& password) {
  return Sep + scrambleText(field + Sep + password);
}

class MenuFileTest : public ::testing::Test {
 protected:
  // The owner gives the files their names. The server is needed only for the message shown when
  // the batch cannot be written.
  void SetUp() override {
    s.owner = "JSMITH";
    s.server = "ACCT1";
  }
  void read() { readMenuFile(t.con, s); }

  ScriptedConsole t;
  MenuSession s;
};

// The path serves as the extension of the menu file, which lies one directory above the current
// one; the state file lies in the current directory itself. Eight characters are kept whole, and
// the tenth and ninth of LONGERNAME are dropped.
TEST(MenuFileNames, CutTheOwnerToEightCharacters) {
  struct Case {
    std::string owner, path, menu, state;
  } cases[] = {
      {"JSMITH", "MNU", "..\\JSMITH.MNU", "JSMITH.tmp"},
      {"ABCDEFGH", "BCA", "..\\ABCDEFGH.BCA", "ABCDEFGH.tmp"},
      {"LONGERNAME", "B", "..\\LONGERNA.B", "LONGERNA.tmp"},
  };
  for (const auto& c : cases) {
    MenuSession s;
    s.owner = c.owner;
    s.path = c.path;
    EXPECT_EQ(menuFileName(s), c.menu);
    EXPECT_EQ(stateFileName(s), c.state);
  }
}

// The main menu file has no title line, so it starts straight with the items. The leftover in slot
// 3 must be gone from the session as well as absent from the file.
TEST_F(MenuFileTest, NewMainMenuBecomesEmptyItemsAndTheColoursInMemory) {
  s.colours.colour = {1, 14, 3, 2, 15, 4};
  s.slot(3).description = "left over from another menu";
  read();
  EXPECT_EQ(t.readFile("JSMITH.MNU"), EmptyItems + colourLines({1, 14, 3, 2, 15, 4}));
  for (const MenuItem& item : s.slots) EXPECT_TRUE(item.isFree());
  EXPECT_EQ(s.title, "Main Menu");
  EXPECT_FALSE(s.passwordOn);
}

// A sub-menu's file has one line more than the main menu's, the title at the top. As there is no
// file yet, it comes from the session, and the colours are those of a fresh session.
TEST_F(MenuFileTest, NewSubMenuGetsItsTitleLine) {
  s.path = "B";
  s.title = "Tools";
  read();
  EXPECT_EQ(t.readFile("JSMITH.B"), "Tools\r\n" + EmptyItems + colourLines({7, 7, 7, 0, 0, 7}));
  EXPECT_EQ(s.title, "Tools");
}

// The session's title is only a fallback for a file that has none to give.
TEST_F(MenuFileTest, StoredTitleWinsOverTheItemDescription) {
  t.writeFile("JSMITH.BC", menuFileBytes({{"Inner", "", "ls"}}, "Old title"));
  s.path = "BC";
  s.title = "Renamed item";
  read();
  EXPECT_EQ(s.title, "Old title");
  EXPECT_EQ(s.slot(1).description, "Inner");
}

TEST_F(MenuFileTest, ReadsItemsAndColoursWithoutTouchingTheFile) {
  // The last argument leaves out the colour lines, so the test can add values that differ from the
  // session's.
  std::string bytes = menuFileBytes({{"List", "C:\\DOS\\UTIL", "dir~ver"}, {}, {"Tools", "", "SUB-MENU"}}, "", false) +
                      colourLines({1, 14, 3, 2, 15, 4});
  t.writeFile("JSMITH.MNU", bytes);
  s.colours.colour = {7, 7, 7, 0, 0, 7};
  read();
  EXPECT_EQ(s.slot(1).description, "List");
  EXPECT_EQ(s.slot(1).directory, "C:\\DOS\\UTIL");
  EXPECT_EQ(s.slot(1).commandLine, "dir~ver");
  EXPECT_TRUE(s.slot(2).isFree());
  EXPECT_TRUE(s.slot(3).isSubMenu());
  EXPECT_EQ(s.colours.colour, (std::array<int, 6>{1, 14, 3, 2, 15, 4}));
  EXPECT_EQ(t.readFile("JSMITH.MNU"), bytes);
}

// The completion writes back what was read; a protected slot goes back in its scrambled form and
// is only then read as protected.
TEST_F(MenuFileTest, CompletesAFileWithoutColourLinesKeepingItsLinesExactly) {
  const std::string hash = "$argon2id$v=19$m=7168,t=5,p=1$c2FsdA$aGFzaA";
  std::string items = protectedLine("Secret", hash) + "\r\n" + protectedLine("C:\\X", hash) + "\r\n" +
                      protectedLine("run", hash) + "\r\n" + "Plain\r\n\r\nls\r\n";
  for (int i = 6; i < 78; ++i) items += "\r\n";
  t.writeFile("JSMITH.MNU", items);
  s.colours.colour = {2, 3, 4, 5, 6, 7};
  read();
  EXPECT_EQ(t.readFile("JSMITH.MNU"), items + colourLines({2, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(s.passwordOn);
  EXPECT_EQ(s.password, hash);
  EXPECT_EQ(s.slot(1).description, "Secret");
  EXPECT_EQ(s.slot(1).directory, "C:\\X");
  EXPECT_EQ(s.slot(1).commandLine, "run");
  EXPECT_EQ(s.slot(2).description, "Plain");
}

// Colours read before the failure stay; the rest come from memory; none is shifted.
TEST_F(MenuFileTest, CompletesAFileWithSomeColourLines) {
  // Three of six colours are present: 1, 2 and 3 stay in the first three places and 0, 0 and 7
  // from the session fill places four to six.
  t.writeFile("JSMITH.MNU", EmptyItems + colourLines({1, 2, 3}));
  s.colours.colour = {7, 7, 7, 0, 0, 7};
  read();
  EXPECT_EQ(s.colours.colour, (std::array<int, 6>{1, 2, 3, 0, 0, 7}));
  EXPECT_EQ(t.readFile("JSMITH.MNU"), EmptyItems + colourLines({1, 2, 3, 0, 0, 7}));
}

TEST_F(MenuFileTest, AFileEndingInsideItsItemsIsReadAndCompleted) {
  // The first case ends inside slot 2 without a line end, and its last piece still counts as the
  // directory. The second has a title and one description. The third is empty, so even the title
  // has to come from the caller.
  struct Case {
    std::string name, path, title, bytes;
    std::string expectedTitle, slot1, slot2Dir;
  } cases[] = {
      {"JSMITH.MNU", "MNU", "Main Menu", "One\r\nC:\\A\r\nls\r\nTwo\r\nC:\\B", "Main Menu", "One", "C:\\B"},
      {"JSMITH.C", "C", "Caller's title", "Kept\r\nOne\r\n", "Kept", "One", ""},
      {"JSMITH.D", "D", "Caller's title", "", "Caller's title", "", ""},
  };
  for (const auto& c : cases) {
    s = MenuSession{};
    s.owner = "JSMITH";
    s.path = c.path;
    s.title = c.title;
    t.writeFile(c.name, c.bytes);
    read();
    EXPECT_EQ(s.title, c.expectedTitle) << c.name;
    EXPECT_EQ(s.slot(1).description, c.slot1) << c.name;
    EXPECT_EQ(s.slot(2).directory, c.slot2Dir) << c.name;
    EXPECT_TRUE(s.slot(2).commandLine.empty()) << c.name;
    std::vector<std::array<std::string, 3>> items;
    // The expected file is built from what the session now holds and padded to full length by
    // menuFileBytes, so the check covers the lines that were missing as well as those that were
    // there.
    items.push_back({s.slot(1).description, s.slot(1).directory, s.slot(1).commandLine});
    items.push_back({s.slot(2).description, s.slot(2).directory, ""});
    EXPECT_EQ(t.readFile(c.name), menuFileBytes(items, c.path == "MNU" ? "" : c.expectedTitle)) << c.name;
  }
}

// Places four and six are the background colours and are held to 0 to 7, the other four to 0 to
// 31. So 99 becomes 31 and -4 becomes 0, while 9 and 12 both become 7 and 16 in fifth place stays.
TEST_F(MenuFileTest, ColoursAreHeldToWhatTheScreenCanShow) {
  t.writeFile("JSMITH.MNU", EmptyItems + " 99 \r\n-4 \r\n 31 \r\n 9 \r\n 16 \r\n 12 \r\n");
  read();
  EXPECT_EQ(s.colours.colour, (std::array<int, 6>{31, 0, 31, 7, 16, 7}));
}

// A menu file that exists but cannot be read is never replaced by an empty one, and the items
// of the menu that was on the screen do not stay.
TEST_F(MenuFileTest, AnUnreadableMenuFileIsLeftAloneAndTheMenuIsEmpty) {
  // A directory with the menu file's name is there but cannot be read as a file, and this works
  // for every user, the superuser included.
  std::filesystem::create_directory(t.root() + "/JSMITH.MNU");
  s.slot(1).description = "From the previous menu";
  read();
  EXPECT_TRUE(s.slot(1).isFree());
  EXPECT_TRUE(std::filesystem::is_directory(t.root() + "/JSMITH.MNU"));
}

TEST_F(MenuFileTest, AMenuFileThatCannotBeCreatedLeavesAnEmptyMenu) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write anywhere";
  // Without write permission on the directory no new file can be made in it. The permission is
  // given back right after the read, as nothing could be removed from the directory otherwise.
  std::filesystem::permissions(t.root(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  s.slot(1).description = "From the previous menu";
  read();
  std::filesystem::permissions(t.root(), std::filesystem::perms::owner_all);
  EXPECT_TRUE(s.slot(1).isFree());
  EXPECT_FALSE(t.exists("JSMITH.MNU"));
}

TEST_F(MenuFileTest, ProtectedRoundTripKeepsFieldsAndHash) {
  // A real hash is needed here because the password is verified against it after the round trip.
  const std::string hash = hashPassword("SECRET");
  s.passwordOn = true;
  s.password = hash;
  s.slot(1) = {"Accounts", "C:\\ACCT\\LEDGER", "ledger /y~report"};
  s.slot(2) = {"Plain item", "", "ls"};
  ASSERT_TRUE(writeMenuFile(t.con, s));

  std::string bytes = t.readFile("JSMITH.MNU");
  std::vector<std::string> lines;
  // Cuts the file at each line end and skips the two characters. Text after the last line end
  // would not be counted.
  for (std::size_t p = 0, e; (e = bytes.find("\r\n", p)) != std::string::npos; p = e + 2)
    lines.push_back(bytes.substr(p, e - p));
  // 78 item lines and 6 colour lines; the main menu has no title line.
  ASSERT_EQ(lines.size(), 84u);
  const std::string fields[] = {"Accounts", "C:\\ACCT\\LEDGER", "ledger /y~report"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(lines[i][0], '\x1d');
    // Each character of field, inner separator and hash becomes three letters, and the leading
    // separator adds one. These fields are plain ASCII; characters above that would need more
    // letters.
    EXPECT_EQ(lines[i].size(), 3 * (fields[i].size() + 1 + hash.size()) + 1);
    // The search starts at 1 to pass over the leading separator, the one character of the line
    // that is not a capital letter.
    EXPECT_EQ(lines[i].find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1), std::string::npos) << lines[i];
  }
  EXPECT_EQ(lines[3], "Plain item");

  MenuSession back;
  back.owner = "JSMITH";
  readMenuFile(t.con, back);
  EXPECT_TRUE(back.passwordOn);
  EXPECT_EQ(back.password, hash);
  EXPECT_TRUE(verifyPassword(back.password, "SECRET"));
  for (int i = 1; i <= 26; ++i) {
    EXPECT_EQ(back.slot(i).description, s.slot(i).description) << i;
    EXPECT_EQ(back.slot(i).directory, s.slot(i).directory) << i;
    EXPECT_EQ(back.slot(i).commandLine, s.slot(i).commandLine) << i;
  }
}

// The password is stored inside slot A's lines, so they have to be written even when all three
// fields are empty. Read back, the fields are empty again and the slot counts as free.
TEST_F(MenuFileTest, AFreeProtectedSlotAStaysFreeAndCarriesThePassword) {
  s.passwordOn = true;
  s.password = "$argon2id$v=19$m=7168,t=5,p=1$c2FsdA$aGFzaA";
  ASSERT_TRUE(writeMenuFile(t.con, s));
  MenuSession back;
  back.owner = "JSMITH";
  readMenuFile(t.con, back);
  EXPECT_TRUE(back.passwordOn);
  EXPECT_EQ(back.password, s.password);
  EXPECT_TRUE(back.slot(1).isFree());
}

// Entry swapping can move the protected lines away from slot A; they are still recognised.
TEST_F(MenuFileTest, AProtectedSlotAnywhereTurnsThePasswordOn) {
  const std::string hash = "$argon2id$v=19$m=7168,t=5,p=1$c2FsdA$aGFzaA";
  // The protected lines are in slot 3 here. Its directory is a scrambled empty field, which must
  // decode to an empty string and not be mistaken for damage.
  t.writeFile("JSMITH.MNU", menuFileBytes({{"First", "", "ls"},
                                           {},
                                           {protectedLine("Moved", hash), protectedLine("", hash),
                                            protectedLine("cmd", hash)}}));
  read();
  EXPECT_TRUE(s.passwordOn);
  EXPECT_EQ(s.password, hash);
  EXPECT_EQ(s.slot(3).description, "Moved");
  EXPECT_EQ(s.slot(3).directory, "");
  EXPECT_EQ(s.slot(3).commandLine, "cmd");
}

// Damaged protected lines are emptied, never shown as scrambled text; the menu stays protected,
// and with no password left that decodes, no entry opens it.
TEST_F(MenuFileTest, DamagedProtectedLinesAreEmptiedAndTheMenuStaysShut) {
  const std::string hash = "$argon2id$v=19$m=7168,t=5,p=1$c2FsdA$aGFzaA";
  const std::string good = protectedLine("Good", hash);
  // Three letters stand for one number, which must be 7 times a character code plus 113. In the
  // QXQ case that is (323 - 113) / 7 = 30, a control code the scrambler does not write.
  struct Case {
    std::string what, description;
  } cases[] = {
      {"separator only", Sep},
      {"length not a multiple of three", good.substr(0, good.size() - 1)},
      {"small letters", Sep + "kvxqjz"},
      {"letters outside the alphabet", Sep + "AAACCC"},
      {"group below the offset", Sep + "KKK"},
      {"group of a character that cannot occur", Sep + "QXQ"},  // 323 = 30 * 7 + 113
      {"no separator inside", Sep + scrambleText("No password here")},
      {"digits and punctuation", Sep + "123,.;"},
  };
  for (const auto& c : cases) {
    s = MenuSession{};
    s.owner = "JSMITH";
    // The directory is damaged in every case, so no line is left that could supply a password. The
    // unmarked third line shows that damage to its neighbours does not touch plain text.
    t.writeFile("JSMITH.MNU", menuFileBytes({{c.description, Sep + "garbage", "plain"}, {"Other", "", "ls"}}));
    read();
    // Protection depends on the separator at the start of a line, not on whether the rest can be
    // decoded.
    EXPECT_TRUE(s.passwordOn) << c.what;
    EXPECT_EQ(s.password, "") << c.what;
    EXPECT_EQ(s.slot(1).description, "") << c.what;
    EXPECT_EQ(s.slot(1).directory, "") << c.what;
    EXPECT_EQ(s.slot(1).commandLine, "plain") << c.what << ": a plain line stays as it is";
    EXPECT_EQ(s.slot(2).description, "Other") << c.what;
  }
  // A damaged description beside lines that decode: their password is the menu's.
  s = MenuSession{};
  s.owner = "JSMITH";
  t.writeFile("JSMITH.MNU", menuFileBytes({{Sep + "QXQ", protectedLine("C:\\X", hash), good}}));
  read();
  EXPECT_EQ(s.password, hash);
  EXPECT_EQ(s.slot(1).directory, "C:\\X");
}

// Unlike a first read, a reread does not complete a file that lacks colour lines; the bytes are
// compared again after each case.
TEST_F(MenuFileTest, RereadStartsFromDefaultColoursAndDoesNotWrite) {
  struct Case {
    std::string colours;
    std::array<int, 6> expected;
  } cases[] = {
      {"", {7, 7, 7, 0, 0, 7}},
      {" 1 \r\n 2 \r\n", {1, 2, 7, 0, 0, 7}},
      {colourLines({1, 2, 3, 4, 5, 6}), {1, 2, 3, 4, 5, 6}},
  };
  const std::string hash = "$argon2id$v=19$m=7168,t=5,p=1$c2FsdA$aGFzaA";
  for (const auto& c : cases) {
    std::string bytes = menuFileBytes({{protectedLine("Locked", hash), protectedLine("", hash),
                                        protectedLine("x", hash)}},
                                      "Parent", false) +
                        c.colours;
    t.writeFile("JSMITH.B", bytes);
    s.path = "B";
    // Values that occur in no expected result, so a colour taken from memory instead of the
    // defaults would show.
    s.colours.colour = {9, 9, 9, 1, 1, 1};
    rereadMenuFile(t.con, s);
    EXPECT_EQ(s.colours.colour, c.expected);
    EXPECT_EQ(t.readFile("JSMITH.B"), bytes);
    EXPECT_EQ(s.title, "Parent");
    EXPECT_TRUE(s.passwordOn);
    EXPECT_EQ(s.password, hash);
    EXPECT_EQ(s.slot(1).description, "Locked");
  }
}

// Everything belonging to the menu that was held goes: its items, its password and its colours. A
// first read would have created the file at this point.
TEST_F(MenuFileTest, RereadOfAMissingFileCreatesNothingAndEmptiesTheMenu) {
  s.path = "B";
  s.slot(1) = {"Refused item", "", "rm -rf"};
  s.passwordOn = true;
  s.password = "x";
  rereadMenuFile(t.con, s);
  EXPECT_FALSE(t.exists("JSMITH.B"));
  EXPECT_TRUE(s.slot(1).isFree());
  EXPECT_FALSE(s.passwordOn);
  EXPECT_EQ(s.colours, ColourScheme{});
}

TEST(PasswordScrambler, EveryCharacterRoundTripsAsThreeLettersOfTenOnly) {
  // The separator and the 95 printable ASCII characters are all stored without a shift code, so 96
  // characters give exactly 288 letters.
  std::string all(1, '\x1d');
  for (int c = 32; c <= 126; ++c) all += static_cast<char>(c);
  std::string letters = scrambleText(all);
  ASSERT_EQ(letters.size(), 3 * all.size());
  std::string used;
  for (char l : letters) {
    ASSERT_TRUE(l >= 'A' && l <= 'Z');
    // Collects each letter once, so that the size of the string is the number of different letters
    // in use.
    if (used.find(l) == std::string::npos) used += l;
  }
  EXPECT_EQ(used.size(), 10u);
  EXPECT_EQ(unscrambleText(letters), all);
  EXPECT_EQ(unscrambleText(""), "");
}

// Character sets ---------------------------------------------------------------------------------

// The program writes code page 437; a file a Linux editor wrote is UTF-8, and is read as such when
// it is well-formed UTF-8 with something beyond ASCII in it.
TEST_F(MenuFileTest, AMenuFileIsReadInItsCharacterSet) {
  const std::string Square = "\xfe";  // what a character the code page lacks becomes
  // The choice is made for the file as a whole. In the mixed case the lone byte 82 in the
  // description makes the file malformed as UTF-8, so the title keeps its two bytes C3 BC instead
  // of becoming 81. A cut sequence and an overlong form have the same effect, while plain ASCII
  // reads alike in both sets.
  struct Case {
    std::string what, title, description, command;  // as in the file
    std::string shownTitle, shownDescription, shownCommand;  // code page 437, as held and shown
  } cases[] = {
      {"code page 437", "Men\x81", "Caf\x82 cr\x8ame", "echo \xc9\xcd\xbb", "Men\x81", "Caf\x82 cr\x8ame",
       "echo \xc9\xcd\xbb"},
      {"UTF-8", "Men\xc3\xbc", "Caf\xc3\xa9 cr\xc3\xa8me", "echo \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97", "Men\x81",
       "Caf\x82 cr\x8ame", "echo \xc9\xcd\xbb"},
      {"UTF-8 with characters the code page lacks", "\xe2\x82\xac", "\xe4\xb8\xad\xe6\x96\x87 ok", "ls \xc5\x91*",
       Square, Square + Square + " ok", "ls " + Square + "*"},
      {"UTF-8 with its mark at the start", "\xef\xbb\xbfTools", "Caf\xc3\xa9", "", "Tools", "Caf\x82", ""},
      {"UTF-8 in one line, code page 437 in another", "Men\xc3\xbc", "Caf\x82", "", "Men\xc3\xbc", "Caf\x82", ""},
      {"a cut UTF-8 sequence", "Men\xc3", "x", "", "Men\xc3", "x", ""},
      {"an overlong form", "\xc0\xaf", "x", "", "\xc0\xaf", "x", ""},
      {"plain ASCII", "Tools", "Edit", "vi", "Tools", "Edit", "vi"},
  };
  // A sub-menu is used because its file has a title line, which the cases need.
  s.path = "B";
  for (const Case& c : cases) {
    t.writeFile("JSMITH.B", menuFileBytes({{c.description, "", c.command}, {"Second", "", "true"}}, c.title));
    read();
    EXPECT_EQ(s.title, c.shownTitle) << c.what;
    EXPECT_EQ(s.slot(1).description, c.shownDescription) << c.what;
    EXPECT_EQ(s.slot(1).commandLine, c.shownCommand) << c.what;
    // The second item would move or vanish if converting the text upset the count of lines.
    EXPECT_EQ(s.slot(2).description, "Second") << c.what << ": no item is lost";
  }
}

// A UTF-8 file is written in code page 437 at its next write, items and colours all kept; one
// without its colour lines is written so at once, when it is completed.
TEST_F(MenuFileTest, AUtf8MenuFileIsWrittenInCodePage437) {
  // The colour lines are left out on purpose: that makes the read complete the file, and so write
  // it at once.
  t.writeFile("JSMITH.MNU", menuFileBytes({{"Caf\xc3\xa9", "C:\\srv", "echo \xc3\xbc"}, {"Two", "", "true"}}, "", false));
  read();
  EXPECT_EQ(t.readFile("JSMITH.MNU"), menuFileBytes({{"Caf\x82", "C:\\srv", "echo \x81"}, {"Two", "", "true"}}));
  s.slot(3).description = "Cr\x8ame";
  // The third item is added in code page 437, as the session holds it, and must come back
  // unchanged from a file that no longer contains UTF-8.
  EXPECT_TRUE(writeMenuFile(t.con, s));
  read();
  EXPECT_EQ(s.slot(1).description, "Caf\x82");
  EXPECT_EQ(s.slot(3).description, "Cr\x8ame");
}

// Slot A of a menu with a password is written scrambled: its accents come back too.
TEST_F(MenuFileTest, AProtectedSlotKeepsItsAccents) {
  s.passwordOn = true;
  s.password = "$argon2id$v=19$stand-in";
  s.slot(1) = {"Caf\x82 cr\x8ame", "C:\\home\\r\x82mi", "echo \xc9\xcd\xbb"};
  EXPECT_TRUE(writeMenuFile(t.con, s));
  // Byte 82 occurs in two of the fields, so finding none in the file shows they were not written
  // as they are.
  EXPECT_EQ(t.readFile("JSMITH.MNU").find('\x82'), std::string::npos) << "scrambled, not plain";
  MenuSession back;
  back.owner = s.owner;
  readMenuFile(t.con, back);
  EXPECT_TRUE(back.passwordOn);
  EXPECT_EQ(back.password, s.password);
  // Goes through the three text members by pointer to member, so that each is compared with the
  // one written.
  for (std::string MenuItem::*field : {&MenuItem::description, &MenuItem::directory, &MenuItem::commandLine})
    EXPECT_EQ(back.slot(1).*field, s.slot(1).*field);
}

TEST(PasswordScrambler, ControlCharactersAreStoredAsQuestionMarks) {
  // The tab and byte 7F have no stored form and come back as question marks, so for them the round
  // trip loses the character. E9 lies above ASCII and survives.
  EXPECT_EQ(unscrambleText(scrambleText("a\tb\x7f\xe9")), "a?b?\xe9");
}

TEST(PasswordScrambler, EveryLetterAndSignOfTheCodePageComesBack) {
  std::string all;
  for (int c = 128; c < 256; ++c) all += static_cast<char>(c);
  const std::string text = "Caf\x82 cr\x8ame " + all + "\x1d" + "$argon2id$";
  const std::string letters = scrambleText(text);
  // Characters above ASCII are written with the same ten letters; they take a second group of
  // three instead of a larger alphabet.
  EXPECT_EQ(letters.find_first_not_of("KVXQJZBWMF"), std::string::npos);
  EXPECT_EQ(unscrambleText(letters), text);
  // A shift code must be followed by a character it can shift.
  const std::string shift = scrambleText("\x82").substr(0, 3);
  // The four cases are a shift code at the end of the text, then one before the separator, one
  // before a character that has no shifted form, and one before another shift code.
  for (const std::string& bad : {shift, shift + scrambleText("\x1d"), shift + scrambleText("~"), shift + shift})
    EXPECT_EQ(unscrambleText(bad), std::nullopt);
}

// A refusal gives no value at all, which differs from the empty string that empty input decodes
// to.
TEST(PasswordScrambler, RejectsWhatItCannotHaveMade) {
  const std::string ok = scrambleText("ok");
  // "ok" makes six letters, so dropping one or adding one breaks the grouping by three. The last
  // case has a length of six but holds a separator among its letters.
  for (std::string bad : {ok.substr(1), ok + "K", std::string("kvx"), std::string("AAA"), std::string("KKK"),
                          std::string("QXQ"), std::string("FFF"), ok.substr(0, 3) + "\x1d" + "KV"}) {
    EXPECT_EQ(unscrambleText(bad), std::nullopt) << bad;
  }
}

// State file ------------------------------------------------------------------------------------

class StateFileTest : public MenuFileTest {};

// The state file has nine lines: owner, path, slot and the six colours. The leading 7 in the name
// is the console's current directory, the same number a connection has in the other tests'
// session.
TEST_F(StateFileTest, SaveWritesOwnerPathSlotAndColours) {
  s.path = "BC";
  s.highlight = 5;
  s.colours.colour = {1, 14, 3, 2, 15, 4};
  saveState(t.con, s);
  EXPECT_EQ(t.readFile("7/JSMITH.tmp"), "JSMITH\r\nBC\r\n 5 \r\n" + colourLines({1, 14, 3, 2, 15, 4}));
}

// The file is used up by a complete read. The session is left in restoring mode, in which the bar
// stays on its target even if that slot is free.
TEST_F(StateFileTest, RestoreReadsAndDeletesAWholeFile) {
  s.path = "BC";
  s.highlight = 5;
  s.colours.colour = {1, 14, 3, 2, 15, 4};
  saveState(t.con, s);
  MenuSession back;
  back.owner = "JSMITH";
  restoreState(t.con, back);
  EXPECT_EQ(back.path, "BC");
  EXPECT_EQ(back.highlight, 5);
  EXPECT_EQ(back.colours, s.colours);
  EXPECT_EQ(back.listMode, ListMode::Restoring);
  EXPECT_FALSE(t.exists("7/JSMITH.tmp"));
}

// Whatever was read before the first failure is kept; the file stays; no restoring mode.
TEST_F(StateFileTest, AFileCutShortKeepsWhatWasReadAndStays) {
  // Reading stops at the first line that is missing or not acceptable, and everything after it is
  // ignored. With the bad path the owner OTHER is kept but the 4 that follows is not used, so the
  // highlight stays 1; with the bad owner nothing is taken over at all.
  struct Case {
    std::string what, bytes;
    std::string owner, path;
    int highlight;
    std::array<int, 6> colours;
  } cases[] = {
      {"two lines", "OTHER\r\nB\r\n", "OTHER", "B", 1, {7, 7, 7, 0, 0, 7}},
      {"one line", "OTHER\r\n", "OTHER", "MNU", 1, {7, 7, 7, 0, 0, 7}},
      {"empty", "", "JSMITH", "MNU", 1, {7, 7, 7, 0, 0, 7}},
      {"three colours", "OTHER\r\nB\r\n 4 \r\n 1 \r\n 2 \r\n 3 \r\n", "OTHER", "B", 4, {1, 2, 3, 0, 0, 7}},
      {"a path that is not a menu", "OTHER\r\n..\\..\\X\r\n 4 \r\n", "OTHER", "MNU", 1, {7, 7, 7, 0, 0, 7}},
      {"an owner that is not a name", "..\\ROOT\r\nB\r\n 4 \r\n", "JSMITH", "MNU", 1, {7, 7, 7, 0, 0, 7}},
      {"a slot that is not a number", "OTHER\r\nB\r\nfive\r\n", "OTHER", "B", 1, {7, 7, 7, 0, 0, 7}},
  };
  for (const auto& c : cases) {
    s = MenuSession{};
    // The owner must be set before the call, since it decides which file is looked for, even when
    // the file then names another owner.
    s.owner = "JSMITH";
    t.writeFile("7/JSMITH.tmp", c.bytes);
    restoreState(t.con, s);
    EXPECT_EQ(s.owner, c.owner) << c.what;
    EXPECT_EQ(s.path, c.path) << c.what;
    EXPECT_EQ(s.highlight, c.highlight) << c.what;
    EXPECT_EQ(s.colours.colour, c.colours) << c.what;
    EXPECT_EQ(s.listMode, ListMode::Normal) << c.what;
    EXPECT_TRUE(t.exists("7/JSMITH.tmp")) << c.what;
  }
}

// A value out of range does not make the file invalid: 99 becomes slot 26, 40 and -1 become 31 and
// 0, and the backgrounds 8 and 12 become 7. The path is turned into capitals. All nine lines are
// there, so the read counts as complete.
TEST_F(StateFileTest, OutOfRangeValuesAreHeldToTheirLimits) {
  t.writeFile("7/JSMITH.tmp", "JSMITH\r\nbc\r\n 99 \r\n 40 \r\n-1 \r\n 3 \r\n 8 \r\n 5 \r\n 12 \r\n");
  restoreState(t.con, s);
  EXPECT_EQ(s.path, "BC");
  EXPECT_EQ(s.highlight, 26);
  EXPECT_EQ(s.colours.colour, (std::array<int, 6>{31, 0, 3, 7, 5, 7}));
  EXPECT_EQ(s.listMode, ListMode::Restoring);
}

// Without a file the mode also stays normal, so the session goes on as after an ordinary start.
TEST_F(StateFileTest, NoStateFileChangesNothing) {
  s.highlight = 3;
  restoreState(t.con, s);
  EXPECT_EQ(s.highlight, 3);
  EXPECT_EQ(s.path, "MNU");
  EXPECT_EQ(s.listMode, ListMode::Normal);
}

// Hand-off batch --------------------------------------------------------------------------------

class HandOffBatchTest : public MenuFileTest {
 protected:
  // The batch is written to the current directory, which is 7 below the console's root unless a
  // test changes it.
  std::string batch() { return t.readFile("7/choice.bat"); }
};

TEST_F(HandOffBatchTest, RunItemWritesDirectoryAndCommandLines) {
  // The first two characters of the directory become a line of their own and the rest follows
  // "cd": "C:\DOS\UTIL" gives "C:" and "cd\DOS\UTIL", and with nothing left the line is "cd\".
  // Each tilde in the command line ends a line, so "ls~" leaves an empty line after "ls", and an
  // empty command still gives one empty line.
  struct Case {
    std::string directory, commandLine, lines;
  } cases[] = {
      {"C:\\DOS\\UTIL", "dir~ver", "C:\r\ncd\\DOS\\UTIL\r\ndir\r\nver\r\n"},
      {"", "ls -l", "ls -l\r\n"},
      {"", "ls~", "ls\r\n\r\n"},
      {"", "", "\r\n"},
      {"d:\\home\\Alice\\src", "make~~./run", "d:\r\ncd\\home\\Alice\\src\r\nmake\r\n\r\n./run\r\n"},
      {"C:", "x", "C:\r\ncd\\\r\nx\r\n"},
      {"C", "x", "C\r\ncd\\\r\nx\r\n"},
  };
  for (const auto& c : cases) {
    s.slot(4) = {"Item", c.directory, c.commandLine};
    writeHandOffBatch(t.con, s, HandOff::RunItem, 4);
    // The item's own lines stand between a fixed beginning and a fixed end, whose last line,
    // cordo, leads back to the menu.
    EXPECT_EQ(batch(), "@echo off\r\ncd ..\r\n" + c.lines + "cls\r\ncordo\r\n") << c.directory << " " << c.commandLine;
  }
}

TEST_F(HandOffBatchTest, FixedVariantsAreWrittenByteForByte) {
  // The first three variants end without a line end and the last two with one, so the comparison
  // must include the very last bytes.
  struct Case {
    HandOff variant;
    std::string bytes;
  } cases[] = {
      {HandOff::MemoryReport, "@echo off\r\ncls\r\nmem/c | more\r\npause\r\ncd ..\r\ncordo"},
      {HandOff::LeaveShell, "@echo off\r\ncls\r\necho Type [Cordo] to return to the menu\r\ncd ..\r\nf:"},
      {HandOff::Logout, "@echo off\r\ncls\r\nlogout"},
      {HandOff::RegistrationDeclined, "@echo off\r\ncls\r\ncd ..\r\nf:\r\n"},
      {HandOff::NotLoggedIn, "@echo off\r\ncls\r\necho Corridor 1.0 can only run while a user is logged in.\r\ncd\\\r\n"},
  };
  for (const auto& c : cases) {
    // These variants do not depend on an item, so no slot number is passed.
    writeHandOffBatch(t.con, s, c.variant);
    EXPECT_EQ(batch(), c.bytes);
  }
}

TEST_F(HandOffBatchTest, TheBatchGoesToTheCurrentDirectory) {
  // One level up from 7 is the root, so the file has to appear there and not where the session
  // started.
  ASSERT_TRUE(t.files.changeDirectory(".."));
  writeHandOffBatch(t.con, s, HandOff::NotLoggedIn);
  EXPECT_TRUE(t.exists("choice.bat"));
  EXPECT_FALSE(t.exists("7/choice.bat"));
}

TEST_F(HandOffBatchTest, ABatchThatCannotBeWrittenEndsWithTheRightsMessage) {
  // A directory with the batch's name blocks the writing of the file, whatever rights the user
  // has.
  std::filesystem::create_directory(t.work() + "/choice.bat");
  // Something has to be on the screen first, so that the blank row 10 below proves it was cleared
  // before the message.
  t.con.setColours(7, 0);
  t.con.writeAt(10, 1, "something on the screen");
  Outcome o = testing::runFlow([&] { writeHandOffBatch(t.con, s, HandOff::LeaveShell); });
  EXPECT_EQ(o, Outcome::ProgramEnded);
  EXPECT_EQ(t.row(1), "JSMITH does not have sufficient rights on ACCT1" + std::string(33, ' '));
  EXPECT_EQ(t.row(10), std::string(80, ' '));
  EXPECT_EQ(t.con.screen().cursorRow(), 1) << "no line end after the message";
  // The message is 47 characters long, so the cursor stands in the column right after it, and 33
  // blanks fill the row.
  EXPECT_EQ(t.con.screen().cursorCol(), 48);
}

}  // namespace
}  // namespace corridor
