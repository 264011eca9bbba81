#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "scripted_console.h"

namespace corridor {
namespace {

using testing::Outcome;
using testing::ScriptedConsole;

// Ten keys, each counting its runs in its own slot; F1 to F5 on, F6 to F10 off.
class FunctionKeyScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 1; n <= 10; ++n) {
      t.con.setFunctionKeyAction(n, [this, n] { ++runs[n - 1]; });
      if (n <= 5) t.con.enableFunctionKey(n);
    }
  }
  // What a press of key n does now: "off" when it comes back as a key, "F<i>" for the action of
  // the set-up that ran, "bound" for an action bound by the test.
  std::string press(int n) {
    runs.fill(0);
    bound = false;
    t.term.key(keys::function(n), 0);
    if (t.con.pollKey() == keys::function(n)) return "off";
    for (int i = 0; i < 10; ++i)
      if (runs[i] != 0) return "F" + std::to_string(i + 1);
    return bound ? "bound" : "nothing";
  }
  // Every key as a press finds it, F1 to F10.
  std::vector<std::string> pressAll() {
    std::vector<std::string> all;
    for (int n = 1; n <= 10; ++n) all.push_back(press(n));
    return all;
  }
  const std::vector<std::string> AsSetUp = {"F1", "F2", "F3", "F4", "F5", "off", "off", "off", "off", "off"};

  ScriptedConsole t;
  std::array<int, 10> runs{};
  bool bound = false;
};

TEST_F(FunctionKeyScopeTest, EachVerbHoldsForTheScopeAndIsUndoneAtItsEnd) {
  struct Case {
    const char* what;
    std::function<void(FunctionKeyScope&)> change;
    std::vector<std::string> inside;
  } cases[] = {
      {"nothing", [](FunctionKeyScope&) {}, AsSetUp},
      {"given keys off", [](FunctionKeyScope& k) { k.turnOff({2, 4, 7}); },
       {"F1", "off", "F3", "off", "F5", "off", "off", "off", "off", "off"}},
      {"all off", [](FunctionKeyScope& k) { k.turnAllOff(); }, std::vector<std::string>(10, "off")},
      {"one key bound, on or off before",
       [this](FunctionKeyScope& k) {
         k.bind(3, [this] { bound = true; });
         k.bind(8, [this] { bound = true; });
       },
       {"F1", "F2", "bound", "F4", "F5", "off", "off", "bound", "off", "off"}},
  };
  for (const Case& c : cases) {
    {
      FunctionKeyScope keys(t.con);
      c.change(keys);
      EXPECT_EQ(pressAll(), c.inside) << c.what;
    }
    EXPECT_EQ(pressAll(), AsSetUp) << c.what << ", after the scope";
  }
}

// The flows leave through the unwinds: to the top of the main loop, the end of the program, or
// (in these tests) the end of the script.
TEST_F(FunctionKeyScopeTest, AnUnwindGivesTheKeysBackAsWell) {
  const struct {
    const char* what;
    std::function<void()> leave;
    Outcome outcome;
  } ways[] = {
      {"the top of the main loop", [] { goToMainLoopTop(); }, Outcome::MainLoopTop},
      {"the end of the program", [this] { t.con.endProgram(); }, Outcome::ProgramEnded},
      {"a wait for a key that never comes", [this] { t.con.waitForTick(); }, Outcome::ScriptEnded},
  };
  for (const auto& way : ways) {
    const Outcome got = testing::runFlow([&] {
      FunctionKeyScope keys(t.con);
      keys.turnAllOff();
      keys.bind(9, [] {});
      way.leave();
    });
    EXPECT_EQ(got, way.outcome) << way.what;
    EXPECT_EQ(pressAll(), AsSetUp) << way.what;
  }
}

// A key's action opens the scope and unwinds through it, as every dialog does: the keys come
// back, and the key may run again at once.
TEST_F(FunctionKeyScopeTest, AnActionThatEndsAtTheTopOfTheLoopGivesBackItsKeysAndItsOwnKey) {
  t.con.setFunctionKeyAction(2, [this] {
    FunctionKeyScope keys(t.con);
    keys.turnAllOff();
    ++runs[1];
    goToMainLoopTop();
  });
  for (int round = 0; round < 2; ++round) {
    t.term.key(keys::function(2), 0);
    EXPECT_EQ(testing::runFlow([&] { t.con.pollKey(); }), Outcome::MainLoopTop) << round;
    EXPECT_EQ(runs[1], 1) << round;
    runs.fill(0);
  }
  t.con.setFunctionKeyAction(2, [this] { ++runs[1]; });
  EXPECT_EQ(pressAll(), AsSetUp);
}

TEST_F(FunctionKeyScopeTest, NestedScopesUndoTheirOwnChangesInTurn) {
  FunctionKeyScope outer(t.con);
  outer.turnOff({1, 2});
  outer.bind(6, [this] { bound = true; });
  const std::vector<std::string> inOuter = {"off", "off", "F3", "F4", "F5", "bound", "off", "off", "off", "off"};
  {
    FunctionKeyScope inner(t.con);
    inner.turnOff({3, 6});
    inner.bind(1, [this] { bound = true; });
    const std::vector<std::string> inInner = {"bound", "off", "off", "F4", "F5", "off", "off", "off", "off", "off"};
    EXPECT_EQ(pressAll(), inInner);
  }
  EXPECT_EQ(pressAll(), inOuter) << "the inner scope gives back what the outer one had set";
  {
    FunctionKeyScope unchanged(t.con);
  }
  EXPECT_EQ(pressAll(), inOuter);
}

// Marks its own destruction, each copy apart.
struct Sentinel {
  std::shared_ptr<bool> destroyed = std::make_shared<bool>(false);
  Sentinel() = default;
  Sentinel(const Sentinel&) {}
  ~Sentinel() { *destroyed = true; }
};

// The saver does this inside the About box: F1's own action binds F1 anew for a while. The running
// action is not destroyed by that, a press of F1 meanwhile is not taken, and F1 is its own again
// after.
TEST_F(FunctionKeyScopeTest, AnActionMayBindItsOwnKeyWhileItRuns) {
  bool actionDestroyed = true, pressTaken = true;
  t.con.setFunctionKeyAction(1, [this, sentinel = Sentinel{}, &actionDestroyed, &pressTaken] {
    const std::shared_ptr<bool> mine = sentinel.destroyed;
    {
      FunctionKeyScope keys(t.con);
      keys.bind(1, [this] { bound = true; });
      actionDestroyed = *mine;
      t.term.key(keys::function(1), 0);
      pressTaken = !t.con.pollKey().empty() || bound;
    }
    ++runs[0];
  });
  EXPECT_EQ(press(1), "F1");
  EXPECT_FALSE(actionDestroyed) << "the running action went with its old binding";
  EXPECT_FALSE(pressTaken) << "F1 pressed again while it runs is neither a key nor the new action";
  EXPECT_EQ(press(1), "F1") << "and F1 runs its own action again";
  EXPECT_EQ(press(2), "F2");
}

}  // namespace
}  // namespace corridor
