// How much of the saver's pictures may be on its way to the terminal. A terminal answers the
// device attributes once it has taken in everything sent before the question, through any link:
// the questions go between the images of a frame and after its last, and no more is written past
// the last answered one than keeps the answers quick, so that a key never waits behind seconds of
// pictures queued in the link.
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

// A frame's bytes with a question after its last image, and after every image or kitty chunk that
// ends at least `spacing` bytes past the last question (never inside one). `questionsEnd` gets the
// offset just past each question.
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

// What may be on its way: the bytes written past the last answered question, up to the window.
// The window follows how long the answers take: longer than the quickest answer seen by more than
// `kQueueing` is the link's queue growing, and the window shrinks in proportion (to `kLeast` at
// the least); quicker, and it grows by half if it was full. It starts at its most, so that a
// terminal close by is never held back. Without a question out nothing can be answered, so
// nothing holds the writes back.
class FrameWindow {
 public:
  using Clock = std::chrono::steady_clock;

  void wrote(std::size_t bytes);
  // A question has gone out, the frames' bytes written so far `through` in all, the question's own
  // among them.
  void asked(std::uint64_t through, Clock::time_point when);
  // The answer to the oldest question has come. One with no question out is a late answer to a
  // question forgotten, and changes nothing.
  void answered(Clock::time_point when);
  bool awaiting() const { return !questions_.empty(); }
  Clock::time_point oldestAsked() const { return questions_.empty() ? Clock::time_point{} : questions_.front().when; }
  // How many more bytes may be written now.
  std::size_t room() const;
  std::size_t window() const { return window_; }
  std::uint64_t written() const { return written_; }
  // The questions out are answered no more (the terminal never answers, or the picture is gone);
  // what was written counts as taken.
  void forget();

  static constexpr std::size_t kLeast = 8192;
  static constexpr std::size_t kMost = std::size_t{1} << 20;
  static constexpr double kQueueing = 0.045;

 private:
  struct Question {
    std::uint64_t through;
    Clock::time_point when;
  };
  std::deque<Question> questions_;
  std::uint64_t written_ = 0;
  std::uint64_t acknowledged_ = 0;  // through the last question answered
  std::size_t window_ = kMost;  // until the answers show the link queueing
  bool filled_ = false;   // the window was full since the last answer: only then may it grow
  double quickest_ = -1;  // the quickest answer seen, in seconds; -1 before the first
};

}  // namespace corridor
