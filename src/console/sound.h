// Notes as the music player makes them and sinks play them.
#pragma once

namespace corridor {

struct Note {
  double frequency = 0;  // Hz; 0 for a rest
  double soundSeconds = 0;
  double silentSeconds = 0;
};

// Plays one note at a time, in real time where the sink is a device. play is called only from the
// sound thread of the music player; beep comes from the player's caller and may arrive while a note
// is playing, so a sink that shares a device between the two serialises them itself.
class SoundSink {
 public:
  virtual ~SoundSink() = default;
  virtual void play(const Note& note) = 0;
  // One short beep, outside the music queue.
  virtual void beep() = 0;
  // Ends a play in progress early and makes every later play and beep return at once. The player
  // calls it from its own thread when it shuts down, so that it never waits out a long note.
  virtual void stop() {}
};

}  // namespace corridor
