// The music player: reads music command strings with settings that persist for its whole life and
// plays their notes, one after another, on a sound thread of its own.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "console/music_commands.h"
#include "console/sound.h"

namespace corridor {

class MusicPlayer {
 public:
  explicit MusicPlayer(SoundSink& sink);
  // Ends the note in progress early and drops background notes still queued.
  ~MusicPlayer();
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // Queues the notes of a string. In foreground mode it returns once its notes, and everything
  // queued before them, have been played; in background mode at once. A malformed string plays
  // nothing, changes no setting and returns false; lastError() then says why.
  bool play(std::string_view commands);
  // One short beep straight through the sink, not behind the queued notes.
  void beep();
  // Waits until every queued note has been played.
  void drain();

  MusicSettings settings() const;
  std::string lastError() const;

 private:
  void waitForPlayed(std::unique_lock<std::mutex>& lock, std::uint64_t count);
  void runSoundThread();

  SoundSink& sink_;
  mutable std::mutex mutex_;
  std::condition_variable queuedOrStopping_;
  std::condition_variable notePlayed_;
  std::deque<Note> queue_;
  std::uint64_t queuedCount_ = 0;
  std::uint64_t playedCount_ = 0;
  bool stopping_ = false;
  MusicSettings settings_;
  std::string lastError_;
  std::thread thread_;  // started with the first note
};

}  // namespace corridor
