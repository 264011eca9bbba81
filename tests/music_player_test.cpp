// The music language and the player's queue, heard through sinks that record instead of sounding.
#include "console/music_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corridor {
namespace {

using std::chrono::seconds;

constexpr double kEps = 1e-9;

struct Expected {
  double frequency, sound, silent;
};

void expectNotes(const std::vector<Note>& got, const std::vector<Expected>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_DOUBLE_EQ(got[i].frequency, want[i].frequency) << what << " note " << i;
    EXPECT_NEAR(got[i].soundSeconds, want[i].sound, kEps) << what << " note " << i;
    EXPECT_NEAR(got[i].silentSeconds, want[i].silent, kEps) << what << " note " << i;
  }
}

std::vector<Note> notesOf(const MusicScore& score) {
  std::vector<Note> out;
  for (const auto& n : score.notes) out.push_back(n.note);
  return out;
}

// Records every note; with hold set, each play waits for release() (or for stop) before it ends, so a
// test can see what a caller does while a note is sounding.
class LatchSink : public SoundSink {
 public:
  explicit LatchSink(bool hold = false) : hold_(hold) {}
  void play(const Note& n) override {
    std::unique_lock<std::mutex> lock(mutex_);
    events.push_back("play");
    entered_.notify_all();
    if (hold_) {
      if (!changed_.wait_for(lock, seconds(10), [&] { return released_ || stopped_; })) timedOut = true;
      released_ = false;
    }
    notes.push_back(n);
    events.push_back("played");
  }
  void beep() override { ++beeps; }
  void stop() override {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // Waits until `count` plays have begun; false after 10 s.
  bool waitForPlays(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return entered_.wait_for(lock, seconds(10), [&] {
      size_t begun = 0;
      for (auto& e : events) begun += e == "play";
      return begun >= count;
    });
  }
  void note(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events.push_back(event);
  }
  std::vector<std::string> eventLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events;
  }
  bool wasStopped() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
  }

  std::vector<Note> notes;
  std::vector<std::string> events;
  std::atomic<int> beeps{0};
  bool timedOut = false;

 private:
  bool hold_;
  std::mutex mutex_;
  std::condition_variable entered_, changed_;
  bool released_ = false, stopped_ = false;
};

// Half and quarter notes at tempo 120, sounding 7/8 of their time.
constexpr double kHalfSound = 0.875, kHalfSilent = 0.125;
constexpr double kQuarterSound = 0.4375, kQuarterSilent = 0.0625;

TEST(MusicCommands, HourChimeIsEightHalfNotesInBackground) {
  MusicScore score = parseMusic("mbl2bgaddabg", MusicSettings{});
  ASSERT_TRUE(score.error.empty()) << score.error;
  std::vector<Expected> want;
  for (double f : {1976, 1568, 1760, 1175, 1175, 1760, 1976, 1568}) want.push_back({f, kHalfSound, kHalfSilent});
  expectNotes(notesOf(score), want, "hour chime");
  for (const auto& n : score.notes) EXPECT_TRUE(n.background);
  EXPECT_TRUE(score.settings.background);
  EXPECT_EQ(score.settings.length, 2);
}

TEST(MusicCommands, ReadsEachCommandOfTheLanguage) {
  struct Case {
    const char* commands;
    std::vector<Expected> notes;
  };
  const std::vector<Case> cases = {
      {"mbB", {{1976, kQuarterSound, kQuarterSilent}}},
      {"B", {{1976, kQuarterSound, kQuarterSilent}}},
      {"cdefgab", {{1047, kQuarterSound, kQuarterSilent}, {1175, kQuarterSound, kQuarterSilent},
                   {1319, kQuarterSound, kQuarterSilent}, {1397, kQuarterSound, kQuarterSilent},
                   {1568, kQuarterSound, kQuarterSilent}, {1760, kQuarterSound, kQuarterSilent},
                   {1976, kQuarterSound, kQuarterSilent}}},
      {" l 2  C ", {{1047, kHalfSound, kHalfSilent}}},
      {"L1C", {{1047, 1.75, 0.25}}},
      {"L64C", {{1047, kQuarterSound / 16, kQuarterSilent / 16}}},
      {"o6c o6b o0c o3c", {{4186, kQuarterSound, kQuarterSilent}, {7902, kQuarterSound, kQuarterSilent},
                           {65, kQuarterSound, kQuarterSilent}, {523, kQuarterSound, kQuarterSilent}}},
      // Sharps and flats, also across the edge of an octave.
      {"c# c+ d- b# c-", {{1109, kQuarterSound, kQuarterSilent}, {1109, kQuarterSound, kQuarterSilent},
                          {1109, kQuarterSound, kQuarterSilent}, {2093, kQuarterSound, kQuarterSilent},
                          {988, kQuarterSound, kQuarterSilent}}},
      {">c<<c", {{2093, kQuarterSound, kQuarterSilent}, {523, kQuarterSound, kQuarterSilent}}},
      {"o6>c o0<c", {{4186, kQuarterSound, kQuarterSilent}, {65, kQuarterSound, kQuarterSilent}}},
      // A length after a note is for that note only; dots add a half, then a quarter.
      {"c8c", {{1047, 0.21875, 0.03125}, {1047, kQuarterSound, kQuarterSilent}}},
      {"c. c2..", {{1047, 0.65625, 0.09375}, {1047, 1.53125, 0.21875}}},
      {"t240c", {{1047, 0.21875, 0.03125}}},
      {"mlc msc mnc", {{1047, 0.5, 0}, {1047, 0.375, 0.125}, {1047, kQuarterSound, kQuarterSilent}}},
      {"n1 n84 n0", {{65, kQuarterSound, kQuarterSilent}, {7902, kQuarterSound, kQuarterSilent}, {0, 0, 0.5}}},
      {"p2 p4.", {{0, 0, 1}, {0, 0, 0.75}}},
      {"mb mf", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    MusicScore score = parseMusic(c.commands, MusicSettings{});
    EXPECT_TRUE(score.error.empty()) << c.commands << ": " << score.error;
    expectNotes(notesOf(score), c.notes, c.commands);
  }
}

TEST(MusicCommands, RefusesMalformedStringsAndKeepsTheSettings) {
  MusicSettings before;
  before.length = 8;
  for (const char* bad : {"x", "mbl2X", "l", "l0", "l65", "la", "lc", "m", "mx", "mb m", "o7", "o", "t31", "t256",
                          "c0", "c65", "n85", "n", "p0", "p", "o0c-", "o6b#", "h", "1", "#", ".", "c,d", "c;",
                          "l99999999999999999999999999", "c\x01", "c\xff"}) {
    MusicScore score = parseMusic(bad, before);
    EXPECT_FALSE(score.error.empty()) << bad;
    EXPECT_TRUE(score.notes.empty()) << bad;
    EXPECT_EQ(score.settings.length, 8) << bad;
    EXPECT_FALSE(score.settings.background) << bad;
  }
  // An embedded NUL byte is a character like any other, not the end of the string.
  MusicScore withNul = parseMusic(std::string_view("c\0d", 3), before);
  EXPECT_FALSE(withNul.error.empty());
  EXPECT_NE(parseMusic("mbl2bgaddabgX", before).error.find("position 13"), std::string::npos);
}

TEST(MusicPlayer, SettingsPersistAcrossStrings) {
  LatchSink sink;
  {
    MusicPlayer player(sink);
    EXPECT_TRUE(player.play("mbB"));  // first in the run: a quarter note
    EXPECT_TRUE(player.play("mbl2bgaddabg"));
    EXPECT_TRUE(player.play("mbB"));  // after the hour chime: a half note
    EXPECT_TRUE(player.play("B"));    // still background, still half notes
    player.drain();
    EXPECT_TRUE(player.settings().background);
    EXPECT_EQ(player.settings().length, 2);
  }
  ASSERT_EQ(sink.notes.size(), 11u);
  EXPECT_NEAR(sink.notes[0].soundSeconds, kQuarterSound, kEps);
  EXPECT_NEAR(sink.notes[9].soundSeconds + sink.notes[9].silentSeconds, 1.0, kEps);
  EXPECT_NEAR(sink.notes[10].soundSeconds + sink.notes[10].silentSeconds, 1.0, kEps);
  EXPECT_DOUBLE_EQ(sink.notes[9].frequency, 1976);
}

TEST(MusicPlayer, MalformedStringPlaysNothingAndChangesNothing) {
  LatchSink sink;
  MusicPlayer player(sink);
  EXPECT_FALSE(player.play("mbl8c q"));
  EXPECT_FALSE(player.lastError().empty());
  EXPECT_FALSE(player.settings().background);
  EXPECT_EQ(player.settings().length, 4);
  EXPECT_TRUE(player.play("c"));  // foreground, so it has been played when play returns
  ASSERT_EQ(sink.notes.size(), 1u);
  EXPECT_NEAR(sink.notes[0].soundSeconds, kQuarterSound, kEps);
}

// The sink holds each note until released. The releasing thread lets go once play has returned, or
// after a fifth of a second if it has not, so a player that returns too early shows up in the order of
// events rather than in a clock reading.
void playAgainstLatch(LatchSink& sink, MusicPlayer& player, const char* commands, size_t notes) {
  std::atomic<bool> returned{false};
  std::thread releaser([&] {
    for (size_t i = 0; i < notes; ++i) {
      sink.waitForPlays(i + 1);
      for (int t = 0; t < 20 && !returned; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      sink.release();
    }
  });
  EXPECT_TRUE(player.play(commands));
  sink.note("returned");
  returned = true;
  releaser.join();
  player.drain();
}

TEST(MusicPlayer, ForegroundReturnsOnlyAfterItsNotesHaveBeenPlayed) {
  LatchSink sink(true);
  MusicPlayer player(sink);
  playAgainstLatch(sink, player, "cd", 2);
  EXPECT_EQ(sink.eventLog(), (std::vector<std::string>{"play", "played", "play", "played", "returned"}));
  EXPECT_FALSE(sink.timedOut);
}

TEST(MusicPlayer, BackgroundReturnsAtOnceAndLaterStringsQueueBehind) {
  LatchSink sink(true);
  MusicPlayer player(sink);
  EXPECT_TRUE(player.play("mbc"));
  // Still background: nothing waits, and the notes come out in the order they were queued.
  EXPECT_TRUE(player.play("d"));
  EXPECT_TRUE(player.play("e"));
  sink.note("returned");
  // Only now are the held notes let go; a play that had waited for them would never have got here.
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(sink.waitForPlays(i + 1));
    sink.release();
  }
  player.drain();
  auto log = sink.eventLog();
  auto returned = std::find(log.begin(), log.end(), "returned");
  auto firstPlayed = std::find(log.begin(), log.end(), "played");
  EXPECT_LT(returned - log.begin(), firstPlayed - log.begin());
  ASSERT_EQ(sink.notes.size(), 3u);
  EXPECT_DOUBLE_EQ(sink.notes[0].frequency, 1047);
  EXPECT_DOUBLE_EQ(sink.notes[1].frequency, 1175);
  EXPECT_DOUBLE_EQ(sink.notes[2].frequency, 1319);
  EXPECT_FALSE(sink.timedOut);
}

TEST(MusicPlayer, ForegroundWaitsForBackgroundNotesQueuedBeforeIt) {
  LatchSink sink(true);
  MusicPlayer player(sink);
  std::atomic<bool> returned{false};
  std::thread releaser([&] {
    for (size_t i = 0; i < 3; ++i) {
      sink.waitForPlays(i + 1);
      for (int t = 0; t < 20 && !returned; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      sink.release();
    }
  });
  EXPECT_TRUE(player.play("mbcd"));
  EXPECT_TRUE(player.play("mfe"));
  sink.note("returned");
  returned = true;
  releaser.join();
  auto log = sink.eventLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "returned");
  EXPECT_EQ(sink.notes.size(), 3u);
}

TEST(MusicPlayer, ShutdownCutsTheNoteShortAndDropsTheQueue) {
  LatchSink sink(true);
  {
    MusicPlayer player(sink);
    EXPECT_TRUE(player.play("mbl1 cdefgab"));
    ASSERT_TRUE(sink.waitForPlays(1));
  }
  EXPECT_TRUE(sink.wasStopped());
  EXPECT_FALSE(sink.timedOut);
  EXPECT_EQ(sink.notes.size(), 1u);
}

TEST(MusicPlayer, BeepGoesStraightToTheSink) {
  LatchSink sink;
  MusicPlayer player(sink);
  player.beep();
  EXPECT_EQ(sink.beeps, 1);
  EXPECT_TRUE(sink.notes.empty());
}

}  // namespace
}  // namespace corridor
