// The wav sink: what would be heard, as a file a test or a person can read at any moment. Samples
// go in first and the sizes in the header after them, so the header never promises more than the
// file holds, even if the program is killed between the two writes.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <vector>

#include "host/sink_support.h"
#include "host/sound_sinks.h"

namespace corridor {
namespace {

constexpr std::int16_t kWavAmplitude = 8000;
constexpr std::uint32_t kHeaderBytes = 44;

void putLe(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

std::vector<unsigned char> wavHeader(std::uint32_t dataBytes) {
  std::vector<unsigned char> h;
  auto tag = [&](const char* t) { h.insert(h.end(), t, t + 4); };
  tag("RIFF");
  putLe(h, 36 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  putLe(h, 16, 4);                       // format chunk size
  putLe(h, 1, 2);                        // PCM
  putLe(h, 1, 2);                        // mono
  putLe(h, kWavSampleRate, 4);
  putLe(h, kWavSampleRate * 2, 4);       // bytes per second
  putLe(h, 2, 2);                        // bytes per frame
  putLe(h, 16, 2);                       // bits per sample
  tag("data");
  putLe(h, dataBytes, 4);
  return h;
}

bool writeAllAt(int fd, const void* data, size_t size, off_t at) {
  auto p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    ssize_t n = ::pwrite(fd, p, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

class WavSink : public SoundSink {
 public:
  explicit WavSink(int fd) : fd_(fd), wave_(kWavSampleRate, kWavAmplitude) {}
  ~WavSink() override { ::close(fd_); }

  void play(const Note& note) override {
    std::vector<std::int16_t> samples;
    std::lock_guard<std::mutex> lock(mutex_);
    wave_.append(samples, note.frequency, note.soundSeconds);
    wave_.append(samples, 0, note.silentSeconds);
    append(samples);
  }
  void beep() override {
    std::vector<std::int16_t> samples;
    std::lock_guard<std::mutex> lock(mutex_);
    wave_.append(samples, kBeepFrequency, kBeepSeconds);
    append(samples);
  }
  // Writing is never slow, so there is nothing to cut short.
  void stop() override {}

  bool writeHeader() { return rewriteHeader(); }

 private:
  void append(const std::vector<std::int16_t>& samples) {
    if (broken_ || samples.empty()) return;
    std::vector<unsigned char> bytes;
    bytes.reserve(samples.size() * 2);
    for (std::int16_t s : samples) putLe(bytes, static_cast<std::uint16_t>(s), 2);
    // A RIFF file cannot say more than 4 GiB; past that the file simply stops growing.
    if (dataBytes_ + bytes.size() > 0xFFFFFFFFull - 36) return;
    if (!writeAllAt(fd_, bytes.data(), bytes.size(), kHeaderBytes + dataBytes_)) {
      broken_ = true;
      return;
    }
    dataBytes_ += bytes.size();
    if (!rewriteHeader()) broken_ = true;
  }
  bool rewriteHeader() {
    auto header = wavHeader(static_cast<std::uint32_t>(dataBytes_));
    return writeAllAt(fd_, header.data(), header.size(), 0);
  }

  int fd_;
  std::mutex mutex_;
  SquareWave wave_;
  std::uint64_t dataBytes_ = 0;
  bool broken_ = false;  // a failed write (disk full): keep what is there and valid
};

}  // namespace

std::unique_ptr<SoundSink> openWavSink(const std::string& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  auto sink = std::make_unique<WavSink>(fd);
  if (!sink->writeHeader()) return nullptr;
  return sink;
}

}  // namespace corridor
