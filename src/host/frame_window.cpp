#include "host/frame_window.h"

#include <algorithm>
#include <limits>

namespace corridor {

namespace {

constexpr std::string_view kStringEnd = "\x1b\\";

// Just past the image or edit that is under way at `from`, or that begins there: a kitty
// transmission in chunks ends with its last chunk. The frame's end when none ends.
std::size_t imageEnd(const std::string& frame, std::size_t from) {
  for (std::size_t end = frame.find(kStringEnd, from); end != std::string::npos; end = frame.find(kStringEnd, end + 2)) {
    const std::size_t start = frame.rfind('\x1b', end - 1);
    const std::string_view head = std::string_view(frame).substr(start, std::min<std::size_t>(end - start, 256));
    const std::string_view keys = head.substr(0, head.find(';'));
    const bool continued = keys.rfind("\x1b_G", 0) == 0 && keys.find("m=1") != std::string_view::npos;
    if (!continued) return end + 2;
  }
  return frame.size();
}

}  // namespace

std::string withQuestions(const std::string& frame, std::size_t spacing, std::vector<std::size_t>& questionsEnd) {
  questionsEnd.clear();
  std::string out;
  out.reserve(frame.size() + 64);
  std::size_t done = 0, sinceQuestion = 0;
  while (done < frame.size()) {
    const std::size_t end = imageEnd(frame, done);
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

void FrameWindow::wrote(std::size_t bytes, Clock::time_point when) {
  queued_ = queued(when) + static_cast<double>(bytes);
  queuedAt_ = when;
  written_ += bytes;
}

void FrameWindow::asked(std::uint64_t through, Clock::time_point when) { questions_.push_back({through, when}); }

void FrameWindow::answered(Clock::time_point when) {
  if (questions_.empty()) return;
  const Question q = questions_.front();
  questions_.pop_front();
  // What the link drained since it last answered, or since the question went out when it had
  // nothing to carry before it; measured over a span long enough that answers arriving together
  // do not look like a fast link.
  if (sampledBytes_ == 0) sampleStart_ = std::max(lastAnswer_, q.when);
  sampledBytes_ += static_cast<double>(q.through - std::min(q.through, acknowledged_));
  const double seconds = std::chrono::duration<double>(when - sampleStart_).count();
  if (seconds >= kSampleSeconds && sampledBytes_ > 0) {
    const double sample = sampledBytes_ / seconds;
    bytesPerSecond_ = bytesPerSecond_ == 0 ? sample : 0.7 * bytesPerSecond_ + 0.3 * sample;
    sampledBytes_ = 0;
  }
  acknowledged_ = std::max(acknowledged_, q.through);
  lastAnswer_ = when;
  queued_ = std::min(queued(when), static_cast<double>(written_ - std::min(written_, acknowledged_)));
  queuedAt_ = when;
}

double FrameWindow::queued(Clock::time_point now) const {
  const double seconds = std::max(0.0, std::chrono::duration<double>(now - queuedAt_).count());
  return std::max(0.0, queued_ - bytesPerSecond_ * seconds);
}

std::size_t FrameWindow::window() const {
  const double drained = bytesPerSecond_ * kSeconds;
  if (drained <= static_cast<double>(kLeast)) return kLeast;
  return drained >= 1e12 ? static_cast<std::size_t>(1e12) : static_cast<std::size_t>(drained);
}

std::size_t FrameWindow::room(Clock::time_point now) const {
  if (bytesPerSecond_ == 0 && questions_.empty()) return std::numeric_limits<std::size_t>::max();
  const double left = static_cast<double>(window()) - queued(now);
  return left <= 0 ? 0 : static_cast<std::size_t>(left);
}

FrameWindow::Clock::time_point FrameWindow::roomAgain(Clock::time_point now) const {
  if (room(now) > 0) return now;
  if (bytesPerSecond_ == 0) return Clock::time_point::max();
  // A few hundred bytes of room, so that the writes are not a byte at a time.
  constexpr double kSome = 512;
  const double seconds = (queued(now) - static_cast<double>(window()) + kSome) / bytesPerSecond_;
  return now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void FrameWindow::forget() {
  questions_.clear();
  sampledBytes_ = 0;
  acknowledged_ = written_;
  lastAnswer_ = {};
  queued_ = 0;
}

}  // namespace corridor
