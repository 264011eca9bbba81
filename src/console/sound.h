// Notes as the music player makes them and sinks play them.
#pragma once

namespace corridor {

struct Note {
  double frequency = 0;  // Hz; 0 for a rest
  double soundSeconds = 0;
  double silentSeconds = 0;
};

// Plays one note at a time, in real time where the sink is a device. Called only from the sound
// thread of the music player.
class SoundSink {
 public:
  virtual ~SoundSink() = default;
  virtual void play(const Note& note) = 0;
  // One short beep, outside the music queue.
  virtual void beep() = 0;
};

}  // namespace corridor
