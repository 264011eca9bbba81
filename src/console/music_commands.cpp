// Reading music command strings. One pass over the string, every step consuming at least one
// character, so nothing a caller passes can make it loop; a malformed string yields an error and no
// notes, and leaves the settings as they were.
#include "console/music_commands.h"

#include <cmath>
#include <optional>

#include "common/ascii.h"

namespace corridor {
namespace {

// The top octave; octave k sounds at these divided by 2^(6-k).
constexpr double kOctaveSix[12] = {4186, 4435, 4699, 4978, 5274, 5588, 5920, 6272, 6645, 7040, 7459, 7902};
// Semitones above C of the letters A to G.
constexpr int kLetterSemitone[7] = {9, 11, 0, 2, 4, 5, 7};
constexpr int kHighestNote = 7 * 12 - 1;  // B of octave 6
// Numbers are read in full but stop growing here, far above every limit, so no digit string overflows.
constexpr int kNumberCap = 1000000;

constexpr int kEnd = -1;

class CommandReader {
 public:
  explicit CommandReader(std::string_view text) : text_(text) {}

  // The next character that is not a blank, in upper case, or kEnd; not consumed.
  int peek() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    if (pos_ == text_.size()) return kEnd;
    return static_cast<unsigned char>(upperAscii(text_[pos_]));
  }
  int take() {
    int c = peek();
    if (c != kEnd) ++pos_;
    return c;
  }
  // One-based position of the next character that is not a blank, for error texts.
  size_t where() {
    peek();
    return pos_ + 1;
  }
  bool digitNext() {
    int c = peek();
    return c >= '0' && c <= '9';
  }
  std::optional<int> number() {
    if (!digitNext()) return std::nullopt;
    int value = 0;
    while (digitNext()) {
      value = value * 10 + (take() - '0');
      if (value > kNumberCap) value = kNumberCap;
    }
    return value;
  }
  // The length multiplier of any dots that follow.
  double dots() {
    double factor = 1, add = 0.5;
    while (peek() == '.') {
      take();
      factor += add;
      add /= 2;
    }
    return factor;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

std::string shown(int c) {
  if (c == kEnd) return "end of string";
  if (c >= 0x21 && c < 0x7f) return std::string("\"") + static_cast<char>(c) + "\"";
  static const char hex[] = "0123456789ABCDEF";
  return std::string("byte ") + hex[(c >> 4) & 15] + hex[c & 15] + "h";
}

double noteSeconds(const MusicSettings& s, int length, double dotFactor) {
  return 240.0 / (length * s.tempo) * dotFactor;
}

ScoredNote tone(const MusicSettings& s, double frequency, double seconds) {
  double sounding = seconds * s.articulation / 8;
  return {{frequency, sounding, seconds - sounding}, s.background};
}

ScoredNote rest(const MusicSettings& s, double seconds) { return {{0, 0, seconds}, s.background}; }

}  // namespace

double noteFrequency(int octave, int semitone) {
  return std::floor(kOctaveSix[semitone] / std::ldexp(1.0, 6 - octave) + 0.5);
}

MusicScore parseMusic(std::string_view commands, const MusicSettings& before) {
  MusicScore score;
  score.settings = before;
  MusicSettings& s = score.settings;
  CommandReader in(commands);

  auto fail = [&](const std::string& why, size_t at) {
    MusicScore bad;
    bad.settings = before;
    bad.error = why + " at position " + std::to_string(at);
    return bad;
  };
  // A required number within limits, or nothing.
  auto bounded = [&](int lo, int hi) -> std::optional<int> {
    auto n = in.number();
    if (!n || *n < lo || *n > hi) return std::nullopt;
    return n;
  };

  while (in.peek() != kEnd) {
    size_t at = in.where();
    int c = in.take();
    if (c >= 'A' && c <= 'G') {
      int note = s.octave * 12 + kLetterSemitone[c - 'A'];
      int sign = in.peek();
      if (sign == '#' || sign == '+' || sign == '-') {
        in.take();
        note += sign == '-' ? -1 : 1;
      }
      if (note < 0 || note > kHighestNote) return fail("note outside octaves 0 to 6", at);
      int length = s.length;
      if (in.digitNext()) {
        auto n = bounded(1, 64);
        if (!n) return fail("note length must be 1 to 64", at);
        length = *n;
      }
      double seconds = noteSeconds(s, length, in.dots());
      score.notes.push_back(tone(s, noteFrequency(note / 12, note % 12), seconds));
      continue;
    }
    switch (c) {
      case 'N': {
        auto n = bounded(0, 84);
        if (!n) return fail("N needs a note number 0 to 84", at);
        double seconds = noteSeconds(s, s.length, in.dots());
        if (*n == 0) score.notes.push_back(rest(s, seconds));
        else score.notes.push_back(tone(s, noteFrequency((*n - 1) / 12, (*n - 1) % 12), seconds));
        break;
      }
      case 'P': {
        auto n = bounded(1, 64);
        if (!n) return fail("P needs a length 1 to 64", at);
        score.notes.push_back(rest(s, noteSeconds(s, *n, in.dots())));
        break;
      }
      case 'L': {
        auto n = bounded(1, 64);
        if (!n) return fail("L needs a length 1 to 64", at);
        s.length = *n;
        break;
      }
      case 'O': {
        auto n = bounded(0, 6);
        if (!n) return fail("O needs an octave 0 to 6", at);
        s.octave = *n;
        break;
      }
      case 'T': {
        auto n = bounded(32, 255);
        if (!n) return fail("T needs a tempo 32 to 255", at);
        s.tempo = *n;
        break;
      }
      case '>':
        if (s.octave < 6) ++s.octave;
        break;
      case '<':
        if (s.octave > 0) --s.octave;
        break;
      case 'M': {
        int m = in.take();
        if (m == 'F') s.background = false;
        else if (m == 'B') s.background = true;
        else if (m == 'N') s.articulation = 7;
        else if (m == 'L') s.articulation = 8;
        else if (m == 'S') s.articulation = 6;
        else return fail("M followed by " + shown(m), at);
        break;
      }
      default:
        return fail("unknown command " + shown(c), at);
    }
  }
  return score;
}

}  // namespace corridor
