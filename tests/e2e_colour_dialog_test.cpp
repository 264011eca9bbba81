// F6 in the real cordo and corridor, read through a real terminal emulator.
#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "pty_harness.h"
#include "scripted_console.h"

namespace corridor {
namespace {

using testing::TermKey;

class EndToEndColours : public testing::CordoFixture {
 protected:
  void writeMenus() override {
    write("root/userlist.mnu", "ALICE\r\n");
    // White text, yellow items, light cyan frames on blue; the bar blue on light grey.
    write("root/ALICE.MNU", items() + " 15 \r\n 14 \r\n 11 \r\n 1 \r\n 1 \r\n 7 \r\n");
  }

  static std::string items() { return testing::menuFileBytes({{"Say hello", "", "echo hello"}}, "", false); }
};

TEST_F(EndToEndColours, F6ChangesTheBackgroundAndAcceptShowsAndStoresIt) {
  auto pty = startCordo();
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();
  // PC blue is the terminal's colour 4.
  ASSERT_EQ(pty->cell(1, 1).bg, 4);

  pty->sendFunctionKey(6);
  ASSERT_TRUE(pty->waitForText("<Accept>  <Cancel>", 5)) << pty->output();
  EXPECT_NE(pty->rowText(2).find("Colour Selection Routine:"), std::string::npos);
  // The background from blue (1) to red (4); the preview follows at once. PC red is the
  // terminal's colour 1.
  pty->sendKey(TermKey::Down);
  pty->sendKey(TermKey::Down);
  pty->sendKey(TermKey::Down);
  for (int i = 0; i < 3; ++i) pty->sendKey(TermKey::Right);
  ASSERT_TRUE(pty->waitUntil([&] {
    return pty->rowText(10).find("Background:     4") != std::string::npos && pty->cell(17, 72).bg == 1;
  }, 5)) << pty->rowText(10);
  EXPECT_EQ(pty->cell(17, 72).text, "H") << "the preview's heading on the working background";
  EXPECT_EQ(pty->cell(1, 1).bg, 0) << "the dialog itself stays light grey on black";
  EXPECT_EQ(pty->cell(1, 1).fg, 7);

  // Every region of the menu screen comes back on the accepted background.
  const std::pair<int, int> regions[] = {{1, 1}, {1, 30}, {2, 1}, {3, 10}, {7, 9}, {21, 10}, {24, 2}};
  pty->sendKey(TermKey::Enter);
  ASSERT_TRUE(pty->waitUntil([&] {
    if (pty->rowText(24).find("Main Menu:  Your Selection?") == std::string::npos) return false;
    for (auto [row, col] : regions)
      if (pty->cell(row, col).bg != 1) return false;
    return true;
  }, 5)) << pty->output();
  EXPECT_EQ(pty->cell(1, 30).text, "Q");
  EXPECT_EQ(pty->cell(1, 30).fg, 15);
  EXPECT_EQ(pty->cell(2, 1).fg, 14);
  EXPECT_EQ(pty->cell(6, 9).bg, 7) << "the bar keeps its own background";
  EXPECT_EQ(read("root/ALICE.MNU"), items() + " 15 \r\n 14 \r\n 11 \r\n 4 \r\n 1 \r\n 7 \r\n");

  pty->sendFunctionKey(7);
  EXPECT_EQ(pty->waitForExit(10), 0);
}

}  // namespace
}  // namespace corridor
