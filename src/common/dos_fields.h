// The fields of a DOS text as its programs read them one at a time (INPUT #1): blanks before a
// field are skipped, and a field ends at a comma or at the end of its line. Shared by the files
// the program reads and by the texts it gets without a file; includes nothing of the project.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace corridor {

// The field at `pos`, with `pos` moved past it and past the comma or the line end after it;
// nothing once the text is read to its end.
inline std::optional<std::string_view> takeDosField(std::string_view text, std::size_t& pos) {
  std::size_t p = pos;
  if (p >= text.size()) return std::nullopt;
  while (p < text.size() && text[p] == ' ') ++p;
  const std::size_t start = p;
  while (p < text.size() && text[p] != ',' && text[p] != '\r' && text[p] != '\n') ++p;
  const std::string_view field = text.substr(start, p - start);
  if (p < text.size()) {
    if (text[p] == ',') {
      ++p;
    } else {
      if (text[p] == '\r') ++p;
      if (p < text.size() && text[p] == '\n') ++p;
    }
  }
  pos = p;
  return field;
}

}  // namespace corridor
