// One line looked for in a text as the menu program reads its lines: a CR before the LF is no part
// of the line, and a last line without a line end is a line. Shared by the menu program's files
// and the store's helper, so that both find a name in the user list alike; includes nothing of the
// project.
#pragma once

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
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

// Reads `fd` to its end looking for `line`, a block at a time, so that a list of a million names is
// never held whole. 0, or the errno of a read that failed; `found` says.
inline int findLineInFile(int fd, std::string_view line, bool& found) {
  found = false;
  const std::size_t longest = line.size() + 1;  // the line, and the CR of a CR LF
  std::string block(std::max<std::size_t>(64 * 1024, 2 * longest + 2), '\0');
  std::size_t kept = 0;  // the start of a line that has not ended yet, at the block's front
  bool skipping = false;  // the line under way is already too long to be the one
  for (;;) {
    const ssize_t n = ::read(fd, block.data() + kept, block.size() - kept);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) {
      found = !skipping && holdsLine(std::string_view(block.data(), kept), line);
      return 0;
    }
    const std::string_view filled(block.data(), kept + static_cast<std::size_t>(n));
    std::size_t start = 0;
    if (skipping) {
      const std::size_t end = filled.find('\n');
      if (end == std::string_view::npos) {
        kept = 0;
        continue;
      }
      start = end + 1;
      skipping = false;
    }
    // The whole lines of the block; what follows the last line end waits for the next block.
    const std::size_t lastEnd = filled.rfind('\n');
    if (lastEnd != std::string_view::npos && lastEnd >= start) {
      if (holdsLine(filled.substr(start, lastEnd + 1 - start), line)) {
        found = true;
        return 0;
      }
      start = lastEnd + 1;
    }
    const std::size_t rest = filled.size() - start;
    skipping = rest > longest;
    kept = skipping ? 0 : rest;
    if (kept) ::memmove(block.data(), block.data() + start, kept);
  }
}

}  // namespace corridor
