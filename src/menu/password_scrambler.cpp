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
    // A character that has no three-digit form is stored as '?', so the line always reads back.
    if (!scramblable(c)) c = '?';
    int n = c * Multiplier + Offset;
    out += Alphabet[n / 100];
    out += Alphabet[n / 10 % 10];
    out += Alphabet[n % 10];
  }
  return out;
}

std::optional<std::string> unscrambleText(std::string_view letters) {
  if (letters.size() % 3 != 0) return std::nullopt;
  std::string out;
  out.reserve(letters.size() / 3);
  for (std::size_t i = 0; i < letters.size(); i += 3) {
    int n = 0;
    for (std::size_t j = i; j < i + 3; ++j) {
      int d = digitOf(letters[j]);
      if (d < 0) return std::nullopt;
      n = n * 10 + d;
    }
    if (n < Offset || (n - Offset) % Multiplier != 0) return std::nullopt;
    int c = (n - Offset) / Multiplier;
    if (c > 255 || !scramblable(static_cast<unsigned char>(c))) return std::nullopt;
    out += static_cast<char>(c);
  }
  return out;
}

}  // namespace corridor
