// The choice of sink for the CORDO_AUDIO mode, and the two sinks that make no tone of their own.
#include "host/sound_sinks.h"

#include <mutex>

#include "host/sink_support.h"

namespace corridor {
namespace {

const char kAlsaFallback[] = "CORDO_AUDIO: the ALSA default device does not open; using the terminal bell\n";
const char kWavFallback[] = "CORDO_AUDIO: cannot create the wav file ";

// A name from the environment, kept to the one line of its message.
std::string oneLine(std::string s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return s;
}

class BellSink : public SoundSink {
 public:
  explicit BellSink(std::function<void()> ringBell) : ringBell_(std::move(ringBell)) {}
  void play(const Note& note) override {
    if (sleep_.stopped()) return;
    if (note.frequency > 0 && note.soundSeconds > 0) ring();
    sleep_.sleepFor(note.soundSeconds + note.silentSeconds);
  }
  void beep() override {
    if (!sleep_.stopped()) ring();
  }
  void stop() override { sleep_.stop(); }

 private:
  void ring() {
    if (ringBell_) ringBell_();
  }
  std::function<void()> ringBell_;
  StoppableSleep sleep_;
};

class SilentSink : public SoundSink {
 public:
  void play(const Note& note) override { sleep_.sleepFor(note.soundSeconds + note.silentSeconds); }
  void beep() override {}
  void stop() override { sleep_.stop(); }

 private:
  StoppableSleep sleep_;
};

// "auto" opens the device only when the first sound is due: most runs of the menu play none, and
// opening ALSA would otherwise cost every restart after an item its few milliseconds.
class FirstSoundSink : public SoundSink {
 public:
  explicit FirstSoundSink(std::function<void()> ringBell) : ringBell_(std::move(ringBell)) {}
  void play(const Note& note) override { chosen().play(note); }
  void beep() override { chosen().beep(); }
  void stop() override {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    if (sink_) sink_->stop();
  }

 private:
  SoundSink& chosen() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!sink_) {
      sink_ = openAlsaSink();
      if (!sink_) sink_ = makeBellSink(ringBell_);
      if (stopped_) sink_->stop();
    }
    return *sink_;
  }
  std::function<void()> ringBell_;
  std::mutex mutex_;
  std::unique_ptr<SoundSink> sink_;
  bool stopped_ = false;
};

}  // namespace

std::unique_ptr<SoundSink> makeBellSink(std::function<void()> ringBell) {
  return std::make_unique<BellSink>(std::move(ringBell));
}

std::unique_ptr<SoundSink> makeSilentSink() { return std::make_unique<SilentSink>(); }

std::unique_ptr<SoundSink> makeSoundSink(AudioMode mode, const std::string& wavFile, std::function<void()> ringBell,
                                         std::ostream& err) {
  switch (mode) {
    case AudioMode::None: return makeSilentSink();
    case AudioMode::Bell: return makeBellSink(std::move(ringBell));
    case AudioMode::Wav:
      if (auto sink = openWavSink(wavFile)) return sink;
      err << kWavFallback << oneLine(wavFile) << "; playing no sound\n";
      return makeSilentSink();
    case AudioMode::Alsa:
      if (auto sink = openAlsaSink()) return sink;
      err << kAlsaFallback;
      return makeBellSink(std::move(ringBell));
    case AudioMode::Auto: break;
  }
  return std::make_unique<FirstSoundSink>(std::move(ringBell));
}

}  // namespace corridor
