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

TEST(FrameQuestions, GoOnlyBetweenImagesEverySpacingBytesAndAfterTheLast) {
  const std::string kitty = KittyFirst + KittyMiddle + KittyLast;
  const std::string frame = Sixel1 + Sixel2 + kitty + Sixel1;
  std::vector<std::size_t> ends;
  const std::string out = withQuestions(frame, 1, ends);
  // After each image, but never inside the kitty command's chunks.
  EXPECT_EQ(out, Sixel1 + "\x1b[c" + Sixel2 + "\x1b[c" + kitty + "\x1b[c" + Sixel1 + "\x1b[c");
  ASSERT_EQ(ends.size(), 4u);
  for (std::size_t end : ends) EXPECT_EQ(out.substr(end - 3, 3), "\x1b[c");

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

// The link drains 100 kB a second; each question is answered once the link has carried the bytes
// before it.
TEST(FrameWindowTest, LetsThroughWhatTheLinkDrainsInAMomentOnceTheAnswersShowIt) {
  FrameWindow w;
  const Clock::time_point t0{};
  // Before any answer, only a question out holds the writes back, to the least window.
  EXPECT_GT(w.room(t0), std::size_t{1} << 30);
  w.wrote(4000, t0);
  w.asked(4000, t0);
  EXPECT_EQ(w.room(t0), FrameWindow::kLeast - 4000);

  // Answers every 40 ms for 4,000 bytes each: 100 kB/s, a window of 5,000 bytes, raised to the least.
  std::uint64_t through = 4000;
  Clock::time_point now = t0;
  for (int i = 1; i <= 10; ++i) {
    now = t0 + milliseconds(40 * i);
    w.answered(now);
    through += 4000;
    w.wrote(4000, now);
    w.asked(through, now);
  }
  EXPECT_EQ(w.window(), FrameWindow::kLeast);
  // 4,000 bytes in the link just now; 20 ms later half of them are taken to have drained.
  EXPECT_NEAR(static_cast<double>(w.room(now)), FrameWindow::kLeast - 4000.0, 1);
  EXPECT_NEAR(static_cast<double>(w.room(now + milliseconds(20))), FrameWindow::kLeast - 2000.0, 50);
  // A full window gets room again at the link's pace, without an answer.
  w.wrote(w.room(now), now);
  EXPECT_EQ(w.room(now), 0u);
  const auto again = w.roomAgain(now);
  EXPECT_GT(again, now);
  EXPECT_LT(again, now + milliseconds(20));
  EXPECT_GT(w.room(again), 0u);
}

TEST(FrameWindowTest, AnswersArrivingTogetherDoNotMakeTheLinkLookFast) {
  FrameWindow w;
  Clock::time_point now{};
  std::uint64_t through = 0;
  // 125 kB/s in bursts: four questions answered at once every 32 ms.
  for (int burst = 0; burst < 20; ++burst) {
    for (int q = 0; q < 4; ++q) {
      through += 1000;
      w.wrote(1000, now);
      w.asked(through, now);
    }
    now += milliseconds(32);
    for (int q = 0; q < 4; ++q) w.answered(now);
  }
  EXPECT_NEAR(static_cast<double>(w.window()), 125000 * FrameWindow::kSeconds, 125000 * FrameWindow::kSeconds * 0.1)
      << "the window is 125 kB/s's, not the bursts'";
}

TEST(FrameWindowTest, AForgottenQuestionsLateAnswerChangesNothing) {
  FrameWindow w;
  w.wrote(3000, Clock::time_point{});
  w.asked(3000, Clock::time_point{});
  w.forget();
  EXPECT_FALSE(w.awaiting());
  w.answered(Clock::time_point{} + milliseconds(5));
  EXPECT_FALSE(w.awaiting());
  EXPECT_GT(w.room(Clock::time_point{} + milliseconds(5)), std::size_t{1} << 30) << "no rate was made up";
}

}  // namespace
}  // namespace corridor
