// Pieces the sinks share: a sleep that stop() cuts short, and the square wave they render.
#pragma once

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace corridor {

class StoppableSleep {
 public:
  // False once stopped; then it returns at once.
  bool sleepFor(double seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (seconds > 0)
      stopped_cv_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopped_; });
    return !stopped_;
  }
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
    }
    stopped_cv_.notify_all();
  }
  bool stopped() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable stopped_cv_;
  bool stopped_ = false;
};

// Samples of tones and silences laid end to end on one time line, so that each part starts at the
// sample nearest its true start and rounding never adds up over a long tune.
class SquareWave {
 public:
  SquareWave(int rate, std::int16_t amplitude) : rate_(rate), amplitude_(amplitude) {}

  // Appends `seconds` of a square wave at `frequency` (0: silence) to out. The wave starts each
  // tone at the beginning of a high half-period.
  void append(std::vector<std::int16_t>& out, double frequency, double seconds) {
    if (!(seconds > 0)) return;
    time_ += seconds;
    std::int64_t end = std::llround(time_ * rate_);
    std::int64_t count = end - written_;
    written_ = end;
    if (count <= 0) return;
    out.reserve(out.size() + count);
    for (std::int64_t i = 0; i < count; ++i) {
      if (frequency <= 0) {
        out.push_back(0);
        continue;
      }
      double cycles = static_cast<double>(i) * frequency / rate_;
      out.push_back(cycles - std::floor(cycles) < 0.5 ? amplitude_ : static_cast<std::int16_t>(-amplitude_));
    }
  }
  int rate() const { return rate_; }

 private:
  int rate_;
  std::int16_t amplitude_;
  double time_ = 0;
  std::int64_t written_ = 0;
};

}  // namespace corridor
