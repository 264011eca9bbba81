// The music command language: a string of notes and settings turned into timed notes. Pure, so that
// the player, the tests and the fuzzer share one reading of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/sound.h"

namespace corridor {

// What a string inherits from the strings played before it in the same run.
struct MusicSettings {
  int octave = 4;          // 0..6
  int length = 4;          // default note length: 1 whole, 2 half, 4 quarter, ... 64
  int tempo = 120;         // quarter notes per minute, 32..255
  int articulation = 7;    // eighths of a note's time that sound: 8 legato, 7 normal, 6 staccato
  bool background = false; // notes are queued and play returns at once
};

struct ScoredNote {
  Note note;
  bool background = false;  // the mode in force when the note was read
};

struct MusicScore {
  std::vector<ScoredNote> notes;
  MusicSettings settings;  // in force after the string
  std::string error;       // empty for a well-formed string; otherwise no notes and settings as before
};

// Commands, blanks skipped and letters in either case:
//   A..G  note in the current octave; "#" or "+" sharp, "-" flat; an optional length 1..64; dots
//   N n   note number 0..84 (0 a rest, 1 the C of octave 0); dots
//   P n   rest of length 1..64; dots
//   L n   default length 1..64      O n  octave 0..6      > <  octave up, down (kept within 0..6)
//   T n   tempo 32..255             MN ML MS  normal, legato, staccato
//   MF MB foreground, background
// A dot adds half of what the previous one added (1.5, 1.75, ... times the length).
MusicScore parseMusic(std::string_view commands, const MusicSettings& before);

// The frequency of a semitone (0 = C .. 11 = B) in an octave 0..6, rounded to whole hertz.
double noteFrequency(int octave, int semitone);

}  // namespace corridor
