// The saver's pictures on their way to the terminal: where the questions go among a frame's
// images, where a frame can be cut when the saver ends, and how much the window lets be written
// as the answers come back through a slow link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/frame_window.h"

namespace corridor {
namespace {

using Clock = FrameWindow::Clock;
using std::chrono::milliseconds;

const std::string Sixel1 = "\x1b[1;1H\x1bP0;1;0q\"1;1;8;6#0~~~~~~~~\x1b\\";
const std::string Sixel2 = "\x1b[3;5H\x1bP0;1;0q\"1;1;8;6#1!8~\x1b\\";
const std::string KittyFirst = "\x1b_Ga=f,r=1,i=1,q=2,m=1;AAAA\x1b\\";
const std::string KittyMiddle = "\x1b_Gm=1;BBBB\x1b\\";
const std::string KittyLast = "\x1b_Gm=0;CC\x1b\\";

TEST(FrameQuestions, GoOnlyBetweenImagesAndChunksEverySpacingBytesAndAfterTheLast) {
  const std::string kitty = KittyFirst + KittyMiddle + KittyLast;
  const std::string frame = Sixel1 + Sixel2 + kitty + Sixel1;
  std::vector<std::size_t> ends;
  const std::string out = withQuestions(frame, 1, ends);
  // After each image and each chunk, never inside one.
  const std::string q = "\x1b[c";
  EXPECT_EQ(out, Sixel1 + q + Sixel2 + q + KittyFirst + q + KittyMiddle + q + KittyLast + q + Sixel1 + q);
  ASSERT_EQ(ends.size(), 6u);
  for (std::size_t end : ends) EXPECT_EQ(out.substr(end - 3, 3), "\x1b[c");

  // Every 40 bytes or so: the question waits for the end of the image or chunk under way.
  const std::string spaced = withQuestions(frame, 40, ends);
  EXPECT_EQ(spaced, Sixel1 + Sixel2 + q + KittyFirst + KittyMiddle + q + KittyLast + Sixel1 + q);

  // Far apart, only the last: one question a frame.
  const std::string sparse = withQuestions(frame, 1 << 20, ends);
  EXPECT_EQ(sparse, frame + "\x1b[c");
  EXPECT_EQ(ends, std::vector<std::size_t>{sparse.size()});
}

TEST(FrameCut, EndsWhatIsUnderWayAsSoonAsTheTerminalAllows) {
  const std::string kitty = KittyFirst + KittyMiddle + KittyLast;
  const std::string frame = Sixel1 + kitty + Sixel2;
  const std::size_t sixelData = Sixel1.find('#') + 3, kittyAt = Sixel1.size();
  const std::size_t middleAt = kittyAt + KittyFirst.size(), lastAt = middleAt + KittyMiddle.size();
  struct Case {
    const char* where;
    std::size_t from, end;
    std::string closing;
  };
  const Case cases[] = {
      {"in the cursor move before an image", 3, 6, ""},
      {"in a sixel image's introducer", Sixel1.find('q') - 1, Sixel1.size(), ""},
      {"in a sixel image's data", sixelData, sixelData, "\x1b\\"},
      {"between the escape and the backslash of its end", Sixel1.size() - 1, Sixel1.size(), ""},
      {"between images", kittyAt, kittyAt, ""},
      {"in the first chunk of a command", kittyAt + 8, middleAt, "\x1b_Gm=0,q=2;\x1b\\"},
      {"after the first chunk", middleAt, middleAt, "\x1b_Gm=0,q=2;\x1b\\"},
      {"in a chunk after the first", middleAt + 5, lastAt, "\x1b_Gm=0,q=2;\x1b\\"},
      {"after the chunk before the last", lastAt, lastAt, "\x1b_Gm=0,q=2;\x1b\\"},
      {"in the last chunk", lastAt + 4, kittyAt + kitty.size(), ""},
      {"at the end", frame.size(), frame.size(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const FrameCut cut = cutFrame(frame, c.from);
    EXPECT_EQ(cut.end, c.end);
    EXPECT_EQ(cut.closing, c.closing);
  }
}

// A question is answered once the link has carried everything before it: its answer takes as
// long as the bytes queued ahead of it take to drain, on top of the link's own delay.
TEST(FrameWindowTest, ShrinksAsTheLinkQueuesAndGrowsBackWhileTheAnswersAreQuick) {
  FrameWindow w;
  Clock::time_point now{};
  auto ask = [&](std::size_t bytes) {
    w.wrote(bytes);
    w.asked(w.written(), now);
  };
  // Nothing out yet: nothing holds the writes back; then the whole window, a terminal close by
  // being taken for one until the answers say otherwise.
  EXPECT_GT(w.room(), std::size_t{1} << 30);
  ask(4000);
  EXPECT_EQ(w.room(), FrameWindow::kMost - 4000);
  now += milliseconds(2);
  w.answered(now);
  EXPECT_EQ(w.window(), FrameWindow::kMost) << "quick, and it was not full";

  // A slow link: 20 kB ahead of each question take 160 ms; the quickest answer took 2 ms, so the
  // queue is 158 ms against the 45 allowed, and the window shrinks to the least.
  for (int i = 0; i < 6; ++i) {
    ask(20000);
    now += milliseconds(160);
    w.answered(now);
  }
  EXPECT_EQ(w.window(), FrameWindow::kLeast);
  ask(4000);
  EXPECT_EQ(w.room(), FrameWindow::kLeast - 4000);
  ask(w.room());
  EXPECT_EQ(w.room(), 0u) << "the window is full until an answer comes";

  // Quick again: each answer to a full window grows it by half.
  now += milliseconds(2);
  w.answered(now);
  w.answered(now);
  EXPECT_EQ(w.window(), FrameWindow::kLeast * 3 / 2);
  for (int i = 0; i < 40; ++i) {
    ask(w.window());  // all that was written before is answered for
    now += milliseconds(2);
    w.answered(now);
  }
  EXPECT_EQ(w.window(), FrameWindow::kMost);
}

TEST(FrameWindowTest, GrowsOnlyWhenItWasFull) {
  FrameWindow w;
  Clock::time_point now{};
  w.wrote(100000);
  w.asked(w.written(), now);
  now += milliseconds(2);
  w.answered(now);
  w.wrote(100000);
  w.asked(w.written(), now);
  now += milliseconds(200);
  w.answered(now);
  const std::size_t shrunk = w.window();
  ASSERT_LT(shrunk, FrameWindow::kMost);
  for (int i = 0; i < 10; ++i) {
    w.wrote(1000);  // a frame well inside the window
    w.asked(w.written(), now);
    now += milliseconds(2);
    w.answered(now);
  }
  EXPECT_EQ(w.window(), shrunk) << "quick answers to small frames say nothing of a larger one";
}

TEST(FrameWindowTest, AForgottenQuestionsLateAnswerChangesNothing) {
  FrameWindow w;
  w.wrote(3000);
  w.asked(3000, Clock::time_point{});
  w.forget();
  EXPECT_FALSE(w.awaiting());
  EXPECT_GT(w.room(), std::size_t{1} << 30);
  w.answered(Clock::time_point{} + milliseconds(5));
  EXPECT_FALSE(w.awaiting());
  // What was written before counts as taken: a new question may have the whole window.
  w.wrote(100);
  w.asked(w.written(), Clock::time_point{} + milliseconds(6));
  EXPECT_EQ(w.room(), w.window() - 100);
}

}  // namespace
}  // namespace corridor
