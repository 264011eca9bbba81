// The mouse on the real cordo and corridor in a pseudo-terminal: libvterm reports clicks and wheel
// turns as a terminal does, following the modes the menu set.
#include <gtest/gtest.h>

#include <signal.h>

#include <sstream>
#include <string>

#include "e2e_fixture.h"
#include "file_bytes.h"
#include "host/mouse_report.h"
#include "pty_harness.h"
#include "scripted_console.h"

namespace corridor {
namespace {

using testing::PtySession;

// Where the slots and the function-key labels stand on the 80x25 screen.
constexpr int RowOfA = 6, RowOfB = 7, RowOfC = 8, RowOfD = 9, DescriptionCol = 12;
constexpr int LabelRow = 21, WordRow = 22;

class MouseEndToEnd : public testing::CordoFixture {
 protected:
  void writeMenus() override {
    write("root/userlist.mnu", "ALICE\r\n");
    // The bar blue on light grey.
    write("root/ALICE.MNU",
          testing::menuFileBytes({{"Say hello", "", "echo hello-from-item~pause"},
                                  {"Ask", "", "printf 'ready-to-read\\n'; read answer; echo you-said-$answer~pause"},
                                  {"Tools", "", "SUB-MENU"}},
                                 "", false) +
              " 15 \r\n 14 \r\n 11 \r\n 1 \r\n 1 \r\n 7 \r\n");
  }

  std::unique_ptr<PtySession> startMenu(const std::string& mouse = "") {
    testing::CordoRun run;
    if (!mouse.empty()) run.env.push_back({"CORDO_MOUSE", mouse});
    auto pty = startCordo(run);
    EXPECT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();
    return pty;
  }

  static bool barOn(PtySession& pty, int row) { return pty.cell(row, 9).bg == 7; }
};

// A click on an item runs it as the bar and Enter would. Reports are off before the item starts,
// and nothing of the click reaches the item's program, which reads the terminal itself.
TEST_F(MouseEndToEnd, AClickOnAnItemRunsItAndLeavesNothingOfItToTheItem) {
  auto pty = startMenu();
  EXPECT_NE(pty->output().find(MouseReportingOn), std::string::npos);
  EXPECT_TRUE(barOn(*pty, RowOfA));
  pty->click(RowOfB, DescriptionCol);
  ASSERT_TRUE(pty->waitForText("ready-to-read", 10)) << pty->output();
  const std::string& out = pty->output();
  const auto ready = out.find("ready-to-read");
  const auto off = out.rfind(MouseReportingOff, ready);
  ASSERT_NE(off, std::string::npos);
  EXPECT_LT(out.rfind(MouseReportingOn, ready), off);
  pty->sendKeys("typed\r");
  ASSERT_TRUE(pty->waitForText("you-said-", 10)) << pty->output();
  EXPECT_NE(pty->output().find("you-said-typed\r\n"), std::string::npos) << pty->output();
  ASSERT_TRUE(pty->waitForText("Press any key to continue . . .", 5));
  // Reports are off while the batch runs: a click is nothing to pause.
  pty->click(RowOfA, DescriptionCol);
  pty->pump(200);
  EXPECT_TRUE(pty->waitForText("Press any key to continue . . .", 0));
  pty->sendKeys("x");
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10));
  EXPECT_TRUE(barOn(*pty, RowOfB)) << "back on the item clicked";
}

// The wheel moves the bar as Up and Down do, wrapping within the column; a click on a free slot
// or beside the slots picks nothing.
TEST_F(MouseEndToEnd, TheWheelMovesTheBarAndClicksBesideTheItemsPickNothing) {
  auto pty = startMenu();
  pty->mouseButton(15, 40, 5, true);
  ASSERT_TRUE(pty->waitUntil([&] { return barOn(*pty, RowOfB); })) << pty->rowText(RowOfB);
  pty->mouseButton(15, 40, 5, true);
  ASSERT_TRUE(pty->waitUntil([&] { return barOn(*pty, RowOfC); }));
  for (int row : {RowOfB, RowOfA, RowOfC}) {  // up from A wraps to C
    pty->mouseButton(15, 40, 4, true);
    ASSERT_TRUE(pty->waitUntil([&] { return barOn(*pty, row) && (row == RowOfC || !barOn(*pty, RowOfC)); })) << row;
  }
  for (auto [row, col] : {std::pair{RowOfD, DescriptionCol}, {RowOfA, 60}, {3, 20}, {24, 40}}) pty->click(row, col);
  pty->click(RowOfA, DescriptionCol, 3);  // the right button picks nothing either
  pty->pump(300);
  EXPECT_TRUE(barOn(*pty, RowOfC));
  EXPECT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 0)) << pty->rowText(24);
  EXPECT_FALSE(exists("run/corridor/7/choice.bat"));
  // The sub-menu of C opens on a click, and its Previous label goes back.
  pty->click(RowOfC, DescriptionCol);
  ASSERT_TRUE(pty->waitForText("Tools:  Your Selection?", 5));
  pty->click(WordRow, 58);
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 5));
}

// A click on a function key's label is that key, on either of its two rows.
TEST_F(MouseEndToEnd, AClickOnAFunctionKeyLabelIsThatKey) {
  auto pty = startMenu();
  pty->click(WordRow, 70);  // Logout
  ASSERT_TRUE(pty->waitForText("Logout:  Are you sure?", 5)) << pty->rowText(24);
  pty->sendKeys("n");
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 5));
  pty->click(LabelRow, 57);  // [F7]: leaves the shell
  ASSERT_TRUE(pty->waitForText("Type [Cordo] to return to the menu", 10)) << pty->output();
  EXPECT_EQ(pty->waitForExit(10), 0);
  EXPECT_NE(pty->output().rfind(MouseReportingOff), std::string::npos);
}

// A click or a turn of the wheel ends the saver as a key does, and is no pick.
TEST_F(MouseEndToEnd, AClickOrTheWheelEndsTheSaverWithoutPicking) {
  auto pty = startMenu();
  for (int button : {1, 4}) {
    pty->sendKeys(" ");
    ASSERT_TRUE(pty->waitForText("Monocrome Screensaver", 5)) << pty->output();
    if (button == 1) pty->click(RowOfA, DescriptionCol);
    else pty->mouseButton(RowOfA, DescriptionCol, button, true);
    ASSERT_TRUE(pty->waitUntil([&] {
      return pty->rowText(1).find("Quillmark Corridor 1.0") != std::string::npos && !pty->waitForText("Monocrome", 0);
    })) << button;
    EXPECT_TRUE(barOn(*pty, RowOfA));
  }
  pty->pump(300);
  EXPECT_FALSE(exists("run/corridor/7/choice.bat")) << "the click that ended the saver did not reach the menu";
}

// In the item editor the mouse types nothing: the slot to edit may be clicked, and clicks and
// wheel turns in the description leave it as typed.
TEST_F(MouseEndToEnd, TheMouseTypesNothingIntoTheItemEditor) {
  auto pty = startMenu();
  pty->sendFunctionKey(2);
  ASSERT_TRUE(pty->waitForText("Choice to Edit?", 5)) << pty->rowText(24);
  pty->click(RowOfD, DescriptionCol);  // a free slot is where a new item goes
  ASSERT_TRUE(pty->waitForText("Leave Description Blank to Delete Item", 5)) << pty->rowText(24);
  pty->sendKeys("Ne");
  pty->click(RowOfD, DescriptionCol + 1);
  pty->mouseButton(RowOfD, 30, 4, true);
  pty->mouseButton(RowOfD, 30, 5, true);
  pty->click(WordRow, 70);
  pty->click(RowOfD, 30, 2);
  pty->sendKeys("w");
  ASSERT_TRUE(pty->waitUntil([&] { return pty->rowText(RowOfD).find("New") != std::string::npos; }))
      << pty->rowText(RowOfD);
  // The field holds what was typed and the editor's block cursor after it.
  EXPECT_EQ(pty->rowText(RowOfD).rfind("  [D]   New\u2588 ", 0), 0u) << pty->rowText(RowOfD);
  EXPECT_EQ(pty->rowText(24).find("Logout"), std::string::npos);
}

// CORDO_MOUSE=off asks the terminal for no reports, so clicks stay the terminal's own; a report
// that comes all the same is dropped whole and the keys go on working.
TEST_F(MouseEndToEnd, MouseOffAsksForNoReports) {
  auto pty = startMenu("off");
  EXPECT_EQ(pty->output().find("\x1b[?1000h"), std::string::npos);
  pty->click(RowOfB, DescriptionCol);
  pty->sendKeys("\x1b[<0;12;7M\x1b[<0;12;7m");
  pty->pump(300);
  EXPECT_TRUE(barOn(*pty, RowOfA));
  EXPECT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 0));
  pty->sendKeys("a");
  ASSERT_TRUE(pty->waitForText("hello-from-item", 10)) << pty->output();
  EXPECT_EQ(pty->output().find("\x1b[?1000h"), std::string::npos);
}

// A menu program killed outright cannot switch reports off; cordo does, before anything else
// reads the terminal.
TEST_F(MouseEndToEnd, CordoSwitchesReportsOffAfterAKilledMenu) {
  auto pty = startMenu();
  const std::string cordo = std::to_string(pty->pid());
  std::istringstream children(testing::readFileBytes("/proc/" + cordo + "/task/" + cordo + "/children"));
  int menu = 0;
  for (int child; children >> child;)
    if (testing::readFileBytes("/proc/" + std::to_string(child) + "/comm") == "corridor\n") menu = child;
  ASSERT_GT(menu, 0);
  ::kill(menu, SIGKILL);
  EXPECT_TRUE(pty->waitForExit(10).has_value());
  const std::string& out = pty->output();
  const auto off = out.rfind(MouseReportingOff);
  ASSERT_NE(off, std::string::npos) << out;
  EXPECT_LT(out.rfind(MouseReportingOn), off);
}

}  // namespace
}  // namespace corridor
