// The sinks as a listener would meet them: the wav file read back and measured, the bell counted.
#include "host/sound_sinks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "console/music_player.h"
#include "temp_folder.h"
#include "wav_reader.h"

namespace corridor {
namespace {

namespace fs = std::filesystem;

struct TempDir : testing::TempFolder {
  TempDir() : TempFolder("corridor-sound") {}
};

using testing::le;
using testing::readFileBytes;
using testing::readWav;
using testing::stretches;
using testing::Stretch;
using testing::Wav;

void expectSamples(size_t got, double seconds, const std::string& what) {
  EXPECT_NEAR(static_cast<double>(got), seconds * kWavSampleRate, 2.0) << what;
}

TEST(WavSink, HourChimeCanBeMeasuredFromTheFile) {
  TempDir dir;
  std::ostringstream err;
  std::string path = dir.file("chime.wav");
  auto sink = makeSoundSink(AudioMode::Wav, path, nullptr, err);
  EXPECT_EQ(err.str(), "");
  {
    MusicPlayer player(*sink);
    ASSERT_TRUE(player.play("mbl2bgaddabg"));
    player.drain();
  }
  Wav wav = readWav(path);
  ASSERT_EQ(wav.problem, "");
  auto parts = stretches(wav.samples);
  const double want[] = {1976, 1568, 1760, 1175, 1175, 1760, 1976, 1568};
  ASSERT_EQ(parts.size(), 16u);
  for (int i = 0; i < 8; ++i) {
    const Stretch& tone = parts[2 * i];
    const Stretch& gap = parts[2 * i + 1];
    ASSERT_TRUE(tone.sounding);
    EXPECT_NEAR(tone.frequency(), want[i], 3.0) << "note " << i;
    expectSamples(tone.samples, 0.875, "sounding part of note " + std::to_string(i));
    expectSamples(gap.samples, 0.125, "silent part of note " + std::to_string(i));
  }
  expectSamples(wav.samples.size(), 8.0, "whole chime");
}

TEST(WavSink, HeaderIsValidAfterEveryNote) {
  TempDir dir;
  std::ostringstream err;
  std::string path = dir.file("notes.wav");
  auto sink = makeSoundSink(AudioMode::Wav, path, nullptr, err);
  ASSERT_EQ(readWav(path).problem, "");
  EXPECT_TRUE(readWav(path).samples.empty());
  // The lowest and highest notes of the language, a rest, and a note too short for one sample.
  const std::vector<Note> notes = {{65, 0.4375, 0.0625}, {7902, 0.5, 0.05}, {0, 0, 0.5}, {1047, 0.00001, 0}, {1047, 0.1, 0.1}};
  size_t total = 0;
  double seconds = 0;
  for (const Note& n : notes) {
    sink->play(n);
    Wav wav = readWav(path);
    ASSERT_EQ(wav.problem, "") << "after the note at " << n.frequency;
    seconds += n.soundSeconds + n.silentSeconds;
    EXPECT_GE(wav.samples.size(), total);
    total = wav.samples.size();
    expectSamples(total, seconds, "after the note at " + std::to_string(n.frequency));
  }
  auto parts = stretches(readWav(path).samples);
  ASSERT_GE(parts.size(), 4u);
  EXPECT_NEAR(parts[0].frequency(), 65, 3.0);
  expectSamples(parts[0].samples, 0.4375, "low note");
  EXPECT_NEAR(parts[2].frequency(), 7902, 3.0);
  expectSamples(parts[2].samples, 0.5, "high note");
  expectSamples(parts[3].samples, 0.05 + 0.5, "gap and rest");
}

TEST(WavSink, BeepIsAShortTone) {
  TempDir dir;
  std::ostringstream err;
  std::string path = dir.file("beep.wav");
  auto sink = makeSoundSink(AudioMode::Wav, path, nullptr, err);
  MusicPlayer player(*sink);
  player.beep();
  auto parts = stretches(readWav(path).samples);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_NEAR(parts[0].frequency(), kBeepFrequency, 3.0);
  expectSamples(parts[0].samples, kBeepSeconds, "beep");
}

// ALSA reads its configuration from ALSA_CONFIG_PATH; a test points it at a file of its own for
// as long as it runs.
class AlsaConfig {
 public:
  AlsaConfig(const TempDir& dir, const std::string& text) {
    std::string path = dir.file("asound.conf");
    std::ofstream(path) << text;
    if (const char* old = std::getenv("ALSA_CONFIG_PATH")) old_ = old;
    ::setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
  }
  ~AlsaConfig() {
    if (old_.empty()) ::unsetenv("ALSA_CONFIG_PATH");
    else ::setenv("ALSA_CONFIG_PATH", old_.c_str(), 1);
  }

 private:
  std::string old_;
};

// The "default" device is a file plugin over a null device, so the stream the sink writes can be
// read back and measured like the wav file, at the sink's 48000 Hz.
TEST(AlsaSink, WritesTheNotesAsSquareWavesToTheDefaultDevice) {
  TempDir dir;
  std::string raw = dir.file("out.raw");
  AlsaConfig config(dir, "pcm.!default { type file slave.pcm \"nowhere\" file \"" + raw +
                             "\" format \"raw\" }\npcm.nowhere { type null }\n");
  {
    std::ostringstream err;
    auto sink = makeSoundSink(AudioMode::Alsa, "", [] {}, err);
    ASSERT_EQ(err.str(), "");
    MusicPlayer player(*sink);
    ASSERT_TRUE(player.play("t240 l8 mn c ms g ml o6b p8"));
    player.beep();
  }
  const std::string bytes = readFileBytes(raw);
  std::vector<std::int16_t> samples;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) samples.push_back(static_cast<std::int16_t>(le(bytes, i, 2)));

  constexpr double rate = 48000;
  auto parts = stretches(samples);
  // Each note is an eighth at tempo 240, 0.125 s: normal, staccato, legato, then a rest.
  struct Part {
    bool sounding;
    double frequency, seconds;
  };
  const std::vector<Part> want = {{true, 1047, 0.109375}, {false, 0, 0.015625}, {true, 1568, 0.09375},
                                  {false, 0, 0.03125},    {true, 7902, 0.125},  {false, 0, 0.125},
                                  {true, kBeepFrequency, kBeepSeconds}};
  ASSERT_EQ(parts.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(parts[i].sounding, want[i].sounding) << i;
    EXPECT_NEAR(parts[i].samples, want[i].seconds * rate, 2.0) << i;
    if (want[i].sounding) {
      EXPECT_NEAR(parts[i].frequency(rate), want[i].frequency, 3.0) << i;
    }
  }
}

// The default device names a card that is not there: the sink falls back without a word from ALSA.
TEST(AlsaSink, AMissingDevicePrintsNothingOfALSAsOwn) {
  TempDir dir;
  // Left to itself ALSA says "Unknown PCM hw:17" on stderr here.
  AlsaConfig config(dir, "pcm.!default { type plug slave.pcm \"hw:17\" }\n");
  std::string capture = dir.file("stderr");
  std::fflush(stderr);
  int saved = ::dup(2);
  int fd = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ::dup2(fd, 2);
  ::close(fd);
  std::ostringstream err;
  auto sink = makeSoundSink(AudioMode::Auto, "", [] {}, err);
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  EXPECT_NE(sink, nullptr);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(fs::file_size(capture), 0u);
}

TEST(SoundSinks, ProblemsAreOneLineAndASinkStillComes) {
  TempDir dir;
  struct Case {
    std::string what;
    AudioMode mode;
    std::string file;
    bool complains;
  };
  const std::vector<Case> cases = {
      {"wav in a missing directory", AudioMode::Wav, dir.file("no/such/dir/x.wav"), true},
      {"wav without a file", AudioMode::Wav, "", true},
      {"wav with a line break in the name", AudioMode::Wav, dir.file("bad\nname/x.wav"), true},
      {"none", AudioMode::None, "", false},
      {"bell", AudioMode::Bell, "", false},
      {"auto", AudioMode::Auto, "", false},
  };
  for (const auto& c : cases) {
    std::ostringstream err;
    auto sink = makeSoundSink(c.mode, c.file, [] {}, err);
    ASSERT_NE(sink, nullptr) << c.what;
    std::string e = err.str();
    if (c.complains) {
      EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << c.what << ": " << e;
      EXPECT_EQ(e.rfind("CORDO_AUDIO: ", 0), 0u) << e;
      EXPECT_EQ(e.back(), '\n');
    } else {
      EXPECT_EQ(e, "") << c.what;
    }
  }
}

TEST(BellSink, RingsOncePerSoundingNoteAndForTheBeep) {
  std::atomic<int> rings{0};
  std::ostringstream err;
  auto sink = makeSoundSink(AudioMode::Bell, "", [&] { ++rings; }, err);
  {
    MusicPlayer player(*sink);
    ASSERT_TRUE(player.play("t255 l64 c p64 n0 d"));
    EXPECT_EQ(rings, 2);
    player.beep();
    EXPECT_EQ(rings, 3);
  }
}

// Runs work on a thread of its own; the future is ready when it has ended. The thread is detached,
// with what it uses kept alive by shared pointers, so that a sink that never returns fails the test
// instead of hanging it.
std::future<void> runDetached(std::function<void()> work) {
  auto done = std::make_shared<std::promise<void>>();
  auto ended = done->get_future();
  std::thread([work = std::move(work), done] {
    work();
    done->set_value();
  }).detach();
  return ended;
}

bool endsSoon(std::future<void>& f) { return f.wait_for(std::chrono::seconds(10)) == std::future_status::ready; }

// A long note must not hold up the end of the program: stop cuts it short, and later notes pass.
TEST(SoundSinks, StopEndsALongNoteAtOnce) {
  for (AudioMode mode : {AudioMode::Bell, AudioMode::None}) {
    std::ostringstream err;
    std::shared_ptr<SoundSink> sink = makeSoundSink(mode, "", [] {}, err);
    auto started = std::make_shared<std::promise<void>>();
    auto playing = started->get_future();
    auto first = runDetached([sink, started] {
      started->set_value();
      sink->play({1000, 3600, 0});
    });
    playing.wait();
    sink->stop();
    EXPECT_TRUE(endsSoon(first)) << static_cast<int>(mode);
    auto later = runDetached([sink] { sink->play({1000, 3600, 3600}); });
    EXPECT_TRUE(endsSoon(later)) << static_cast<int>(mode);
  }
}

TEST(SoundSinks, PlayerShutsDownDuringALongNote) {
  for (AudioMode mode : {AudioMode::Bell, AudioMode::None}) {
    std::ostringstream err;
    std::shared_ptr<SoundSink> sink = makeSoundSink(mode, "", [] {}, err);
    auto done = runDetached([sink] {
      MusicPlayer player(*sink);
      player.play("mb t32 l1 c...... d");
    });
    EXPECT_TRUE(endsSoon(done)) << static_cast<int>(mode);
  }
}

}  // namespace
}  // namespace corridor
