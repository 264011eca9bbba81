// The ALSA sink: square waves through the "default" device, written in short chunks so that a beep
// can cut in between two of them and stop() is heard within one chunk. snd_pcm_writei blocks while
// the device's buffer is full, which is what keeps the notes in real time.
#include <alsa/asoundlib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "host/lazy_library.h"
#include "host/sink_support.h"
#include "host/sound_sinks.h"

namespace corridor {
namespace {

constexpr std::int16_t kAlsaAmplitude = 3000;  // about a tenth of full scale: a tone, not an alarm
constexpr unsigned kLatencyMicroseconds = 60000;
constexpr int kChunkFrames = 512;

// ALSA reports its troubles on stderr by default, which is the user's screen here.
void silentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA's calls, opened when the device is first wanted; null when the library cannot serve.
struct AlsaCalls {
  decltype(&::snd_pcm_open) open;
  decltype(&::snd_pcm_set_params) setParams;
  decltype(&::snd_pcm_writei) write;
  decltype(&::snd_pcm_recover) recover;
  decltype(&::snd_pcm_drop) drop;
  decltype(&::snd_pcm_close) close;
};

const AlsaCalls* alsa() {
  static const std::optional<AlsaCalls> calls = []() -> std::optional<AlsaCalls> {
    LazyLibrary library(CORRIDOR_ALSA_LIBRARY, "sound");
    AlsaCalls c{};
    decltype(&::snd_lib_error_set_handler) setErrorHandler = nullptr;
    if (!library.bind(setErrorHandler, "snd_lib_error_set_handler") || !library.bind(c.open, "snd_pcm_open") ||
        !library.bind(c.setParams, "snd_pcm_set_params") || !library.bind(c.write, "snd_pcm_writei") ||
        !library.bind(c.recover, "snd_pcm_recover") || !library.bind(c.drop, "snd_pcm_drop") ||
        !library.bind(c.close, "snd_pcm_close"))
      return std::nullopt;
    setErrorHandler(silentAlsaError);
    return c;
  }();
  return calls ? &*calls : nullptr;
}

// Whoever holds the device closes it, on every way out.
struct PcmClose {
  void operator()(snd_pcm_t* pcm) const { alsa()->close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmClose>;

class AlsaSink : public SoundSink {
 public:
  AlsaSink(PcmHandle pcm, int rate) : pcm_(std::move(pcm)), rate_(rate), wave_(rate, kAlsaAmplitude) {}
  // What is still queued is cut off rather than played out; the handle then closes the device.
  ~AlsaSink() override { alsa()->drop(pcm_.get()); }

  void play(const Note& note) override {
    std::vector<std::int16_t> samples;
    wave_.append(samples, note.frequency, note.soundSeconds);
    wave_.append(samples, 0, note.silentSeconds);
    for (size_t at = 0; at < samples.size(); at += kChunkFrames) {
      std::unique_lock<std::mutex> lock(device_);
      // A waiting beep goes first; the note resumes after it.
      turn_.wait(lock, [&] { return beepsWaiting_ == 0 || stopped_; });
      if (stopped_) return;
      size_t n = std::min<size_t>(kChunkFrames, samples.size() - at);
      if (!write(samples.data() + at, n)) {
        // The device has gone; keep the note's time so foreground music still paces the program.
        lock.unlock();
        sleep_.sleepFor(static_cast<double>(samples.size() - at) / rate_);
        return;
      }
    }
  }

  void beep() override {
    ++beepsWaiting_;
    {
      std::unique_lock<std::mutex> lock(device_);
      if (!stopped_) {
        std::vector<std::int16_t> samples;
        SquareWave wave(rate_, kAlsaAmplitude);
        wave.append(samples, kBeepFrequency, kBeepSeconds);
        write(samples.data(), samples.size());
      }
      --beepsWaiting_;
    }
    turn_.notify_all();
  }

  void stop() override {
    stopped_ = true;
    sleep_.stop();
    turn_.notify_all();
  }

 private:
  // Writes all frames, getting the device going again after an underrun (the normal state between
  // tunes) or a suspend.
  bool write(const std::int16_t* frames, size_t count) {
    while (count > 0 && !stopped_) {
      snd_pcm_sframes_t n = alsa()->write(pcm_.get(), frames, count);
      if (n < 0) {
        if (alsa()->recover(pcm_.get(), static_cast<int>(n), 1) < 0) return false;
        continue;
      }
      frames += n;
      count -= static_cast<size_t>(n);
    }
    return true;
  }

  PcmHandle pcm_;
  int rate_;
  SquareWave wave_;  // the sound thread's only
  std::mutex device_;
  std::condition_variable turn_;
  std::atomic<int> beepsWaiting_{0};
  std::atomic<bool> stopped_{false};
  StoppableSleep sleep_;
};

}  // namespace

std::unique_ptr<SoundSink> openAlsaSink() {
  const AlsaCalls* calls = alsa();
  if (!calls) return nullptr;
  snd_pcm_t* opened = nullptr;
  if (calls->open(&opened, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
  PcmHandle pcm(opened);
  for (int rate : {48000, 44100}) {
    if (calls->setParams(pcm.get(), SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, rate, 1,
                           kLatencyMicroseconds) == 0)
      return std::make_unique<AlsaSink>(std::move(pcm), rate);
  }
  return nullptr;
}

}  // namespace corridor
