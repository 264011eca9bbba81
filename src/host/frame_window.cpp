#include "host/frame_window.h"

#include <algorithm>
#include <limits>

namespace corridor {

namespace {

constexpr std::string_view kStringEnd = "\x1b\\";

}  // namespace

std::string withQuestions(const std::string& frame, std::size_t spacing, std::vector<std::size_t>& questionsEnd) {
  questionsEnd.clear();
  std::string out;
  out.reserve(frame.size() + 64);
  std::size_t done = 0, sinceQuestion = 0;
  while (done < frame.size()) {
    // Up to the end of the next image, or of the next chunk of a kitty command: kitty answers a
    // question between the chunks of one command as anywhere else.
    const std::size_t close = frame.find(kStringEnd, done);
    const std::size_t end = close == std::string::npos ? frame.size() : close + 2;
    out.append(frame, done, end - done);
    sinceQuestion += end - done;
    done = end;
    if (done == frame.size() || sinceQuestion >= spacing) {
      out += kDeviceAttributesQuestion;
      questionsEnd.push_back(out.size());
      sinceQuestion = 0;
    }
  }
  return out;
}

FrameCut cutFrame(const std::string& frame, std::size_t from) {
  if (from >= frame.size()) return {frame.size(), {}};
  // The frame's pieces in order, up to the one `from` falls in: control sequences, strings (a
  // sixel image, a kitty command) up to their end, and plain bytes.
  bool chunkFollows = false;  // the last string was a kitty chunk that says more follow
  // After a kitty chunk that said more follow, at `at`: an empty last chunk instead of the rest,
  // with the keys the next chunk carries (those of the chunks after the first).
  auto endCommand = [&frame](std::size_t at) -> FrameCut {
    if (frame.compare(at, 3, "\x1b_G") != 0) return {at, {}};
    std::string keys = frame.substr(at, frame.find(';', at) - at);
    if (const std::size_t m = keys.find("m=1"); m != std::string::npos) keys.replace(m, 3, "m=0");
    // The picture it ends is cut short: the terminal's complaint about it must not come back as keys.
    if (keys.find("q=") == std::string::npos) keys += ",q=2";
    return {at, keys + ";" + std::string(kStringEnd)};
  };
  for (std::size_t at = 0; at < frame.size();) {
    if (at == from) return chunkFollows ? endCommand(from) : FrameCut{from, {}};
    std::size_t end = at + 1;
    const bool escape = frame[at] == '\x1b' && at + 1 < frame.size();
    if (escape && frame[at + 1] == '[') {
      end = at + 2;
      while (end < frame.size() && !(frame[end] >= 0x40 && frame[end] <= 0x7e)) ++end;
      end = std::min(end + 1, frame.size());
    } else if (escape && (frame[at + 1] == 'P' || frame[at + 1] == '_')) {
      const std::size_t close = frame.find(kStringEnd, at + 2);
      end = close == std::string::npos ? frame.size() : close + 2;
      const std::string_view head = std::string_view(frame).substr(at, std::min<std::size_t>(end - at, 256));
      const std::string_view keys = head.substr(0, head.find(';'));
      const bool chunk = keys.rfind("\x1b_G", 0) == 0;
      const bool follows = chunk && keys.find("m=1") != std::string_view::npos;
      if (from < end) {
        // Inside a sixel image's data, past the "q" that ends its introducer: ended there.
        const std::size_t q = frame.find('q', at + 2);
        if (frame[at + 1] == 'P' && q != std::string::npos && q < from && (close == std::string::npos || from < close))
          return {from, std::string(kStringEnd)};
        // Inside a kitty chunk that says more follow: ended after it.
        if (follows) return endCommand(end);
        return {end, {}};
      }
      chunkFollows = follows;
    } else if (escape) {
      end = at + 2;
    }
    if (from < end) return {end, {}};  // inside a control sequence: to its end
    at = end;
  }
  return {frame.size(), {}};
}

void FrameWindow::wrote(std::size_t bytes) {
  written_ += bytes;
  if (!questions_.empty() && room() == 0) filled_ = true;
}

void FrameWindow::asked(std::uint64_t through, Clock::time_point when) {
  questions_.push_back({through, when});
  if (room() == 0) filled_ = true;
}

void FrameWindow::answered(Clock::time_point when) {
  if (questions_.empty()) return;
  const Question q = questions_.front();
  questions_.pop_front();
  acknowledged_ = std::max(acknowledged_, q.through);
  const double took = std::max(0.0, std::chrono::duration<double>(when - q.when).count());
  if (quickest_ < 0 || took < quickest_) quickest_ = took;
  const double queued = took - quickest_;
  if (queued <= kQueueing) {
    if (filled_) window_ = std::min(kMost, window_ + window_ / 2);
  } else {
    window_ = std::max(kLeast, static_cast<std::size_t>(static_cast<double>(window_) * kQueueing / queued));
  }
  filled_ = false;
}

std::size_t FrameWindow::room() const {
  if (questions_.empty()) return std::numeric_limits<std::size_t>::max();
  const std::uint64_t inFlight = written_ - std::min(written_, acknowledged_);
  return inFlight >= window_ ? 0 : static_cast<std::size_t>(window_ - inFlight);
}

void FrameWindow::forget() {
  questions_.clear();
  acknowledged_ = written_;
}

}  // namespace corridor
