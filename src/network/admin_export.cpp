/*
 * Turns one user's menus into printable text and back, so that every byte of a file's content
 * survives the trip. Writing cuts each content at CR LF and puts the pieces, escaped, between
 * bars. Reading walks through four states, from header to user to files to the inside of a file,
 * and stops at the first line that does not fit. Both sides share the marker constants, and a
 * change to the escapes on one side needs the same change on the other.
 */
#include "network/admin_export.h"

#include <set>

#include "common/ascii.h"
#include "common/store_protocol.h"

namespace network {

namespace store = corridor::store;

namespace {

constexpr std::string_view kHeader = "corridor-menus 1";
constexpr std::string_view kEnd = "end";
constexpr std::string_view kEndWithoutLineEnd = "end without line end";
constexpr std::string_view kCrLf = "\r\n";
constexpr char kHex[] = "0123456789ABCDEF";

// Bars need no escape, because the reader strips only the first and last character of a line. The
// byte 0x1D gives the digits 1 and 13 and so becomes \x1D.
std::string escaped(std::string_view line) {
  std::string out;
  for (char c : line) {
    // Where char is signed, a byte such as 0xE4 would be negative and b >> 4 no index into kHex;
    // unsigned it gives 14, the digit E.
    const auto b = static_cast<unsigned char>(c);
    if (c == '\\') out += "\\\\";
    else if (b >= 0x20 && b < 0x7f) out += c;
    else out += {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool unescaped(std::string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      ++i;
      continue;
    }
    if (i + 3 >= text.size() || text[i + 1] != 'x') return false;
    const int high = hexDigit(text[i + 2]), low = hexDigit(text[i + 3]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
    i += 3;
  }
  return true;
}

}  // namespace

std::string writeMenuExport(const MenuExport& menus) {
  std::string out =
      "# The menus of one Corridor user, for corridor-admin import. Every line of a menu file stands\n"
      "# between bars; \\\\ is a backslash and \\xHH a byte that is no printable ASCII character.\n";
  out += std::string(kHeader) + "\nuser " + menus.owner + "\n";
  for (const auto& [name, content] : menus.files) {
    out += "file " + name + "\n";
    std::string_view rest = content;
    while (!rest.empty()) {
      const auto end = rest.find(kCrLf);
      out += "|" + escaped(rest.substr(0, end)) + "|\n";
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + kCrLf.size());
    }
    // Content A CR LF B gives the lines |A| and |B|, the same as with a CR LF after B, so the
    // closing line has to tell the two apart. An empty file has no lines and closes with the plain
    // end.
    const bool lineEnded = content.empty() || content.ends_with(kCrLf);
    out += std::string(lineEnded ? kEnd : kEndWithoutLineEnd) + "\n";
  }
  return out;
}

bool readMenuExport(std::string_view text, MenuExport& menus, std::string& error) {
  menus = {};
  enum { Header, User, Files, InFile } at = Header;
  std::set<std::string> seen;
  std::string* content = nullptr;
  int number = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (at == InFile) {
      if (line == kEnd || line == kEndWithoutLineEnd) {
        if (line == kEndWithoutLineEnd) {
          if (content->empty()) return fail("an empty file cannot lack its last line end");
          // Each line read has added its CR LF, so content that is not empty has at least those
          // two bytes to take away.
          content->resize(content->size() - kCrLf.size());
        }
        at = Files;
        continue;
      }
      if (line.size() < 2 || line.front() != '|' || line.back() != '|') return fail("a line of a file stands between bars");
      if (!unescaped(line.substr(1, line.size() - 2), *content)) return fail("a backslash stands for \\\\ or \\xHH only");
      *content += kCrLf;
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    if (at == Header) {
      if (line != kHeader) return fail("not an export of corridor-admin (it begins \"" + std::string(kHeader) + "\")");
      at = User;
    } else if (at == User) {
      if (!line.starts_with("user ")) return fail("\"user NAME\" comes after the first line");
      menus.owner = std::string(line.substr(5));
      if (!store::isPlainBaseName(menus.owner)) return fail("\"" + menus.owner + "\" is no user name");
      at = Files;
    } else {
      if (!line.starts_with("file ")) return fail("\"file NAME\" or the end of the export expected");
      const std::string name(line.substr(5));
      if (!store::isPlainDosName(name) || !corridor::equalsIgnoringAsciiCase(store::baseOf(name), menus.owner))
        return fail("\"" + name + "\" is no file of " + menus.owner);
      // Names are compared in capitals, so ALICE.MNU and alice.mnu count as the same file.
      if (!seen.insert(corridor::toUpperAscii(name)).second) return fail(name + " stands twice");
      menus.files.emplace_back(name, "");
      // The pointer stays good until the vector grows again, which happens only here, where it is
      // set anew.
      content = &menus.files.back().second;
      at = InFile;
    }
  }
  if (at == InFile) return fail("the last file has no \"end\"");
  // An export that names its user but holds no file ends in the state Files and is accepted.
  if (at != Files) return fail("the export ends before its user is named");
  return true;
}

}  // namespace network
