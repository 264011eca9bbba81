// Music command strings from anywhere: the reader must neither crash nor loop, must refuse cleanly,
// and must only ever produce notes a sink can play. The input is read twice, the second time with
// the settings the first left, as a run of the program would.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/music_commands.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void checkScore(const corridor::MusicScore& score, const corridor::MusicSettings& before) {
  const corridor::MusicSettings& s = score.settings;
  check(s.octave >= 0 && s.octave <= 6 && s.length >= 1 && s.length <= 64 && s.tempo >= 32 && s.tempo <= 255);
  check(s.articulation >= 6 && s.articulation <= 8);
  if (!score.error.empty()) {
    check(score.notes.empty());
    check(s.octave == before.octave && s.length == before.length && s.tempo == before.tempo &&
          s.articulation == before.articulation && s.background == before.background);
  }
  for (const auto& n : score.notes) {
    const corridor::Note& note = n.note;
    check(note.frequency == 0 || (note.frequency >= 65 && note.frequency <= 7902));
    check(std::isfinite(note.soundSeconds) && std::isfinite(note.silentSeconds));
    check(note.soundSeconds >= 0 && note.silentSeconds >= 0);
    // The longest note there is: a whole note, dotted without end, at the slowest tempo.
    check(note.soundSeconds + note.silentSeconds > 0 && note.soundSeconds + note.silentSeconds <= 15.0 + 1e-9);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  corridor::MusicSettings start;
  corridor::MusicScore first = corridor::parseMusic(text, start);
  checkScore(first, start);
  check(first.notes.size() <= size);
  corridor::MusicScore second = corridor::parseMusic(text, first.settings);
  checkScore(second, first.settings);
  return 0;
}
