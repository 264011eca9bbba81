// How much of the saver's pictures may be on its way to the terminal. A terminal answers the
// device attributes once it has taken in everything sent before the question, through any link:
// the questions go between the images of a frame and after its last, and no more is written past
// the last answered one than the link has been seen to drain in a tenth of a second, so that a
// key never waits behind seconds of pictures queued in the link.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace corridor {

inline constexpr std::string_view kDeviceAttributesQuestion = "\x1b[c";

// A frame's bytes with a question after its last image, and after every image that ends at least
// `spacing` bytes past the last question. `questionsEnd` gets the offset just past each question.
std::string withQuestions(const std::string& frame, std::size_t spacing, std::vector<std::size_t>& questionsEnd);

// Where a frame written up to `from` can stop at once, and what must follow so that the terminal's
// parser is back in its ground state (the screen is cleared after it anyway): a sixel image whose
// data is under way is ended there; a kitty transmission in chunks is ended after the chunk under
// way by an empty last chunk, unless its first chunk is still going out; a control sequence goes on
// to its end.
struct FrameCut {
  std::size_t end;
  std::string closing;
};
FrameCut cutFrame(const std::string& frame, std::size_t from);

// What is taken to be in the link: every byte written, less what the link has been seen to drain
// since (at the rate the answers show), and never more than was written past the last answered
// question. More may be written while that is short of the window: the link's drain in
// `kSeconds`, at least `kLeast`. Before the first answer nothing limits the writes but the
// questions themselves.
class FrameWindow {
 public:
  using Clock = std::chrono::steady_clock;

  void wrote(std::size_t bytes, Clock::time_point when);
  // A question has gone out, the frames' bytes written so far `through` in all, the question's own
  // among them.
  void asked(std::uint64_t through, Clock::time_point when);
  // The answer to the oldest question has come. One with no question out is a late answer to a
  // question forgotten, and changes nothing.
  void answered(Clock::time_point when);
  bool awaiting() const { return !questions_.empty(); }
  Clock::time_point oldestAsked() const { return questions_.empty() ? Clock::time_point{} : questions_.front().when; }
  // How many more bytes may be written now.
  std::size_t room(Clock::time_point now) const;
  // When there will be room again without an answer; the clock's end when only an answer makes it.
  Clock::time_point roomAgain(Clock::time_point now) const;
  std::size_t window() const;
  std::uint64_t written() const { return written_; }
  // The questions out are answered no more (the terminal never answers, or the picture is gone);
  // what was written counts as taken.
  void forget();

  static constexpr std::size_t kLeast = 6144;
  static constexpr double kSeconds = 0.05;
  static constexpr double kSampleSeconds = 0.02;

 private:
  double queued(Clock::time_point now) const;

  struct Question {
    std::uint64_t through;
    Clock::time_point when;
  };
  std::deque<Question> questions_;
  std::uint64_t written_ = 0;
  std::uint64_t acknowledged_ = 0;  // through the last question answered
  Clock::time_point lastAnswer_{};
  double bytesPerSecond_ = 0;  // the link's drain as the answers show it; 0 until the first
  double sampledBytes_ = 0;    // answered for since sampleStart_, not yet in the rate
  Clock::time_point sampleStart_{};
  double queued_ = 0;          // taken to be in the link at queuedAt_
  Clock::time_point queuedAt_{};
};

}  // namespace corridor
