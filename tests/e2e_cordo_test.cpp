// The real cordo and corridor in a pseudo-terminal, read through a real terminal emulator.
#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "pty_harness.h"
#include "scripted_console.h"
#include "wav_reader.h"

namespace corridor {
namespace {

using testing::TermKey;

class EndToEnd : public testing::CordoFixture {
 protected:
  void writeNetwork() override {
    whoami("ALICE");
    script("net/logout", "echo logged-out > '" + dir_ + "/logged-out'");
  }
  void writeMenus() override {
    write("root/userlist.mnu", "ALICE\r\n");
    // White text, yellow items, light cyan frames on blue; the bar blue on light grey.
    write("root/ALICE.MNU", testing::menuFileBytes({{"Say hello", "", "echo hello-from-item~pause"},
                                                    {"Tools", "", "SUB-MENU"},
                                                    {"Ask", "", "printf 'ready-to-read\\n'; read answer; echo you-said-$answer~pause"}},
                                                   "", false) +
                                " 15 \r\n 14 \r\n 11 \r\n 1 \r\n 1 \r\n 7 \r\n");
  }
};

// `?` names every key on a page of its own; any key brings the menu back with its F-key bar.
TEST_F(EndToEnd, QuestionMarkShowsTheKeysAndAnyKeyReturns) {
  auto pty = startCordo();
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();
  const std::string bar = pty->rowText(22);
  pty->sendKeys("?");
  ASSERT_TRUE(pty->waitForText("Hit any key to return to the menu.", 5)) << pty->output();
  std::string page;
  for (int r = 1; r <= 24; ++r) page += pty->rowText(r) + "\n";
  for (const char* line : {"F5   Security", "F8   User", "F9   Delete", "Space           Start the screen saver"})
    EXPECT_NE(page.find(line), std::string::npos) << line << "\n" << page;
  pty->sendKeys("x");
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 5)) << pty->output();
  EXPECT_EQ(pty->rowText(22), bar);
  EXPECT_NE(pty->rowText(6).find("[A]   Say hello"), std::string::npos);
}

TEST_F(EndToEnd, RunsAnItemAndComesBackOnTheSameMenuAndSlot) {
  auto pty = startCordo();
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();
  EXPECT_NE(pty->rowText(1).find("Quillmark Corridor 1.0"), std::string::npos);
  EXPECT_NE(pty->rowText(3).find("ACCT1/ALICE, connection 7"), std::string::npos);
  EXPECT_NE(pty->rowText(6).find("[A]   Say hello"), std::string::npos);
  // In the menu's colours: PC blue is the terminal's colour 4, yellow its 11, light cyan its 14.
  EXPECT_EQ(pty->cell(1, 1).bg, 4);
  EXPECT_EQ(pty->cell(1, 30).fg, 15);
  EXPECT_EQ(pty->cell(2, 1).text, "\u2554");
  EXPECT_EQ(pty->cell(2, 1).fg, 14);
  EXPECT_EQ(pty->cell(7, 9).fg, 11);
  EXPECT_EQ(pty->cell(6, 9).bg, 7) << "the bar on A";

  // The clock on row 24 runs.
  std::string clock = pty->rowText(24).substr(71, 8);
  ASSERT_TRUE(pty->waitUntil([&] { return pty->rowText(24).size() >= 79 && pty->rowText(24).substr(71, 8) != clock; }, 5));

  pty->sendKeys("a");
  ASSERT_TRUE(pty->waitForText("hello-from-item", 10)) << pty->output();
  ASSERT_TRUE(pty->waitForText("Press any key to continue . . .", 5));
  EXPECT_TRUE(exists("run/corridor/7/ALICE.tmp"));
  // The login's own files are in the session folder; the menu root holds the store's files alone.
  for (const char* local : {"root/7", "root/user.mnu", "root/choice.bat"}) EXPECT_FALSE(exists(local)) << local;
  pty->sendKeys("x");
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10));
  EXPECT_FALSE(exists("run/corridor/7/ALICE.tmp")) << "the state file is read and gone";

  // An item's program reads the terminal itself.
  pty->sendKeys("c");
  // The menu gives way to the loading line, which stays until the item's first command writes.
  ASSERT_TRUE(pty->waitUntil([&] { return pty->rowText(1).find("Quillmark") == std::string::npos; }, 10));
  ASSERT_TRUE(pty->waitForText("ready-to-read", 10)) << pty->output();
  EXPECT_EQ(pty->rowText(1).substr(0, 18), "Loading Ask . . .") << pty->output();
  pty->sendKeys("corridor\r");
  ASSERT_TRUE(pty->waitForText("you-said-corridor", 10)) << pty->output();
  pty->sendKeys("x");
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10));

  // Sub-menu and back, then leave the shell.
  pty->sendKeys("b");
  ASSERT_TRUE(pty->waitForText("Tools:  Your Selection?", 5));
  EXPECT_NE(pty->rowText(22).find("Previous"), std::string::npos);
  pty->sendKey(TermKey::Esc);
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 5));
  pty->sendFunctionKey(7);
  ASSERT_TRUE(pty->waitForText("Type [Cordo] to return to the menu", 10)) << pty->output();
  EXPECT_EQ(pty->waitForExit(10), 0);
}

TEST_F(EndToEnd, LogoutRunsTheNetworkCommandAndEnds) {
  auto pty = startCordo();
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();
  pty->sendFunctionKey(10);
  ASSERT_TRUE(pty->waitForText("Logout:  Are you sure?", 5));
  pty->sendKeys("n");
  ASSERT_TRUE(pty->waitUntil([&] { return pty->rowText(24).find("Are you sure") == std::string::npos; }, 5));
  pty->sendFunctionKey(10);
  ASSERT_TRUE(pty->waitForText("Logout:  Are you sure?", 5));
  pty->sendKeys("y");
  EXPECT_EQ(pty->waitForExit(10), 0);
  EXPECT_TRUE(exists("logged-out"));
}

// Nobody logged in is a failure: the batch says so, cordo ends with the menu program's failed
// status, and a bad setting's warning is on the terminal once the screen has ended.
TEST_F(EndToEnd, AFailedStartEndsTheSessionAsAFailureAndLeavesTheWarningsReadable) {
  script("net/whoami", "echo 'You are not attached to a server.'");
  testing::CordoRun run;
  run.env.push_back({"CORDO_PACE", "fast"});
  auto pty = startCordo(run);
  EXPECT_EQ(pty->waitForExit(10), FailedStatus) << pty->output();
  EXPECT_NE(pty->output().find("can only run while a user is logged in"), std::string::npos) << pty->output();
  // Written once the full screen is gone (it ends by leaving the alternate screen), and once.
  const std::string& out = pty->output();
  const auto screenEnd = out.rfind("\x1b[?1049l");
  ASSERT_NE(screenEnd, std::string::npos) << out;
  const auto warning = out.find("CORDO_PACE=fast is not valid");
  EXPECT_GT(warning, screenEnd) << out;
  EXPECT_EQ(out.find("CORDO_PACE=fast is not valid", warning + 1), std::string::npos) << out;
}

// Bad settings, cordo's and the menu program's, are said on the prompt line once the first menu
// stands, where the screen cannot wipe them, a key each; the next run of the login is quiet.
TEST_F(EndToEnd, BadSettingsAreSaidOnThePromptLineOfTheFirstRunOnly) {
  testing::CordoRun run;
  run.env.push_back({"CORDO_PACE", "fast"});
  run.env.push_back({"CORDO_ON_LEAVE", "bogus"});
  auto pty = startCordo(run);
  ASSERT_TRUE(pty->waitUntil([&] { return pty->rowText(24).find("CORDO_ON_LEAVE: bogus") != std::string::npos; }, 10))
      << pty->output();
  EXPECT_NE(pty->rowText(6).find("[A]   Say hello"), std::string::npos) << "the menu stands behind it";
  pty->sendKeys("x");
  ASSERT_TRUE(pty->waitUntil([&] { return pty->rowText(24).find("CORDO_PACE=fast is not valid") != std::string::npos; }, 5))
      << pty->output();
  pty->sendKeys("x");
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 5)) << pty->output();
  pty->sendKeys("a");
  ASSERT_TRUE(pty->waitForText("Press any key to continue . . .", 10)) << pty->output();
  const std::size_t before = pty->output().size();
  pty->sendKeys("x");
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10));
  EXPECT_EQ(pty->output().find("CORDO_", before), std::string::npos) << pty->output().substr(before);
  pty->sendFunctionKey(7);
  EXPECT_TRUE(pty->waitForExit(10).has_value());
}

TEST_F(EndToEnd, AHangUpRestoresTheTerminalAndEndsBothPrograms) {
  auto pty = startCordo();
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();
  pty->hangUp();
  EXPECT_TRUE(pty->waitForExit(10).has_value());
  EXPECT_FALSE(exists("run/corridor/7/choice.bat"));
}

// A minute without a key starts the saver (the text-mode one, on a terminal without pixels); any
// key brings the menu back. The programs' clock runs twenty times fast here.
TEST_F(EndToEnd, AMinuteWithoutAKeyStartsTheSaverAndAKeyEndsIt) {
  if (std::system("command -v faketime >/dev/null 2>&1") != 0) GTEST_SKIP() << "faketime is not installed";
  auto pty = startCordo({.prefix = {"faketime", "-f", "+0 x20"}});
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();
  ASSERT_TRUE(pty->waitForText("Monocrome Screensaver", 10)) << pty->output();
  EXPECT_NE(pty->rowText(1).find("Quillmark Dreamscreens 1.0"), std::string::npos);
  // "a" would run item A if it reached the menu.
  pty->sendKeys("a");
  ASSERT_TRUE(pty->waitUntil([&] { return pty->rowText(1).find("Quillmark Corridor 1.0") != std::string::npos; }, 5));
  EXPECT_EQ(pty->rowText(25).find("Monocrome"), std::string::npos);
  EXPECT_FALSE(exists("run/corridor/7/choice.bat")) << "the key that ended the saver did not reach the menu";
  pty->sendFunctionKey(7);
  EXPECT_EQ(pty->waitForExit(10), 0);
}

// The hour chime through the wav sink, with the clock of the programs moved to just before the hour.
TEST_F(EndToEnd, TheHourChimePlaysItsTuneOnce) {
  if (std::system("command -v faketime >/dev/null 2>&1") != 0) GTEST_SKIP() << "faketime is not installed";
  const std::string wav = dir_ + "/chime.wav";
  auto pty = startCordo({.prefix = {"faketime", "-f", "@2026-12-22 09:59:57"}, .audio = "wav:" + wav});
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();
  ASSERT_TRUE(pty->waitForText("10:00:01", 8)) << pty->rowText(24);
  std::vector<testing::Stretch> parts;
  ASSERT_TRUE(pty->waitUntil([&] {
    parts = testing::stretches(testing::readWav(wav).samples);
    return parts.size() >= 16;
  }, 5));
  // B G A D D A B G, half notes at tempo 120: 7/8 of a second sounding, 1/8 silent.
  const double expected[] = {1976, 1568, 1760, 1175, 1175, 1760, 1976, 1568};
  ASSERT_EQ(parts.size(), 16u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(parts[2 * i].sounding);
    EXPECT_NEAR(parts[2 * i].frequency(), expected[i], 3) << i;
    EXPECT_NEAR(parts[2 * i].samples, 0.875 * kWavSampleRate, 2) << i;
    EXPECT_NEAR(parts[2 * i + 1].samples, 0.125 * kWavSampleRate, 2) << i;
  }
  // Nothing more is played in the seconds after.
  ASSERT_TRUE(pty->waitForText("10:00:03", 5));
  EXPECT_EQ(testing::stretches(testing::readWav(wav).samples).size(), 16u);
  pty->sendFunctionKey(7);
  EXPECT_EQ(pty->waitForExit(10), 0);
}

}  // namespace
}  // namespace corridor
