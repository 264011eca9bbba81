// The protected lines of a menu file hold only capital letters: every character becomes the three
// decimal digits of code * Multiplier + Offset, and every digit a letter of Alphabet. The constants
// are part of the file format: changing them makes every protected menu unreadable.
#include <array>

#include "menu/menu_format.h"

namespace corridor {

namespace {

constexpr int Multiplier = 7;
constexpr int Offset = 113;
constexpr std::string_view Alphabet = "KVXQJZBWMF";  // digit d is Alphabet[d]

// The separator and the printable characters are all that a protected line carries.
constexpr bool scramblable(unsigned char c) { return c == MenuSeparator || (c >= 32 && c <= 126); }

// The letters and signs of code page 437 beyond ASCII have no three-digit form of their own: each
// is a shift code (1 for 128..191, 2 for 192..255) followed by a printable character from 32 on,
// both of which have one. Files from before these held no shift codes, and read as they did.
constexpr int FirstShift = 1, ShiftSpan = 64, FirstHigh = 128, ShiftedBase = 32;
constexpr bool isShift(int c) { return c == FirstShift || c == FirstShift + 1; }
static_assert(FirstShift * Multiplier + Offset >= 100, "the shift codes need three digits too");
static_assert(FirstHigh + 2 * ShiftSpan == 256 && ShiftedBase + ShiftSpan - 1 <= 126);

void appendCode(std::string& out, int c) {
  int n = c * Multiplier + Offset;
  out += Alphabet[n / 100];
  out += Alphabet[n / 10 % 10];
  out += Alphabet[n % 10];
}

static_assert(MenuSeparator * Multiplier + Offset >= 100, "every character needs three digits");
static_assert(126 * Multiplier + Offset <= 999, "every character needs three digits");
static_assert(32 * Multiplier + Offset > MenuSeparator * Multiplier + Offset);

constexpr std::array<int, 26> digitOfLetter() {
  std::array<int, 26> d{};
  for (int& x : d) x = -1;
  for (int i = 0; i < 10; ++i) d[Alphabet[i] - 'A'] = i;
  return d;
}
constexpr std::array<int, 26> DigitOfLetter = digitOfLetter();

int digitOf(char letter) { return letter >= 'A' && letter <= 'Z' ? DigitOfLetter[letter - 'A'] : -1; }

}  // namespace

std::string scrambleText(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= FirstHigh) {
      appendCode(out, FirstShift + (c - FirstHigh) / ShiftSpan);
      appendCode(out, ShiftedBase + (c - FirstHigh) % ShiftSpan);
      continue;
    }
    // A control character has no three-digit form: it is stored as '?', so the line always reads
    // back.
    appendCode(out, scramblable(c) ? c : '?');
  }
  return out;
}

std::optional<std::string> unscrambleText(std::string_view letters) {
  if (letters.size() % 3 != 0) return std::nullopt;
  std::string out;
  out.reserve(letters.size() / 3);
  int shift = 0;  // the shift code just read, or 0
  for (std::size_t i = 0; i < letters.size(); i += 3) {
    int n = 0;
    for (std::size_t j = i; j < i + 3; ++j) {
      int d = digitOf(letters[j]);
      if (d < 0) return std::nullopt;
      n = n * 10 + d;
    }
    if (n < Offset || (n - Offset) % Multiplier != 0) return std::nullopt;
    int c = (n - Offset) / Multiplier;
    if (shift) {
      if (c < ShiftedBase || c >= ShiftedBase + ShiftSpan) return std::nullopt;
      out += static_cast<char>(FirstHigh + (shift - FirstShift) * ShiftSpan + c - ShiftedBase);
      shift = 0;
    } else if (isShift(c)) {
      shift = c;
    } else if (c <= 255 && scramblable(static_cast<unsigned char>(c))) {
      out += static_cast<char>(c);
    } else {
      return std::nullopt;
    }
  }
  if (shift) return std::nullopt;  // cut after a shift code
  return out;
}

}  // namespace corridor
