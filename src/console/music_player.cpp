// The player's queue: the caller's thread reads strings and queues notes, the sound thread hands
// them to the sink in order. Foreground strings wait on a count of played notes, never by polling.
#include "console/music_player.h"

namespace corridor {

MusicPlayer::MusicPlayer(SoundSink& sink) : sink_(sink) {}

MusicPlayer::~MusicPlayer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  queuedOrStopping_.notify_all();
  notePlayed_.notify_all();
  if (thread_.joinable()) {
    sink_.stop();
    thread_.join();
  }
}

bool MusicPlayer::play(std::string_view commands) {
  std::unique_lock<std::mutex> lock(mutex_);
  MusicScore score = parseMusic(commands, settings_);
  if (!score.error.empty()) {
    lastError_ = score.error;
    return false;
  }
  settings_ = score.settings;
  if (score.notes.empty() || stopping_) return true;
  if (!thread_.joinable()) thread_ = std::thread([this] { runSoundThread(); });

  for (size_t i = 0; i < score.notes.size(); ++i) {
    queue_.push_back(score.notes[i].note);
    ++queuedCount_;
    queuedOrStopping_.notify_one();
    // A string that switches modes half-way waits for its foreground part before queueing on.
    bool foregroundRunEnds = !score.notes[i].background &&
                             (i + 1 == score.notes.size() || score.notes[i + 1].background);
    if (foregroundRunEnds) waitForPlayed(lock, queuedCount_);
  }
  return true;
}

void MusicPlayer::beep() { sink_.beep(); }

void MusicPlayer::drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  waitForPlayed(lock, queuedCount_);
}

MusicSettings MusicPlayer::settings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return settings_;
}

std::string MusicPlayer::lastError() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastError_;
}

void MusicPlayer::waitForPlayed(std::unique_lock<std::mutex>& lock, std::uint64_t count) {
  notePlayed_.wait(lock, [&] { return playedCount_ >= count || stopping_; });
}

void MusicPlayer::runSoundThread() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queuedOrStopping_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Note note = queue_.front();
    queue_.pop_front();
    lock.unlock();
    sink_.play(note);
    lock.lock();
    ++playedCount_;
    notePlayed_.notify_all();
  }
}

}  // namespace corridor
