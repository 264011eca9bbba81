// One line looked for in a text as the menu program reads its lines: a CR before the LF is no part
// of the line, and a last line without a line end is a line. Shared by the menu program's files
// and the store's helper, so that both find a name in the user list alike; includes nothing of the
// project.
#pragma once

#include <string.h>

#include <string_view>

namespace corridor {

// Whether `text` has `line` as one of its lines. The line itself is searched for (memmem skips
// through a list of a million names far faster than splitting it), then each place it is found is
// checked for being a whole line.
inline bool holdsLine(std::string_view text, std::string_view line) {
  // No line holds a line end; an empty text has no lines, not even an empty one.
  if (text.empty() || line.find('\n') != std::string_view::npos) return false;
  // A line that ends in CR is one whose own CR came before the CR that was taken off.
  const bool endsInCr = !line.empty() && line.back() == '\r';
  const char* const begin = text.data();
  const std::size_t size = text.size();
  for (std::size_t from = 0; from + line.size() <= size;) {
    const void* hit = ::memmem(begin + from, size - from, line.data(), line.size());
    if (!hit) return false;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - begin);
    const std::size_t end = at + line.size();
    const bool starts = at == 0 || begin[at - 1] == '\n';
    const bool crEnds = end < size && begin[end] == '\r' && (end + 1 == size || begin[end + 1] == '\n');
    const bool ends = crEnds || (!endsInCr && (end == size || begin[end] == '\n'));
    // After the last line end there is no line, not even an empty one.
    if (starts && ends && at < size) return true;
    from = at + 1;
  }
  return false;
}

}  // namespace corridor
