// The wire protocol between the menu program and the guarded menu store's helper, corridor-store.
// Pure (no system calls), so that both ends and the fuzzer share exactly one reader.
//
// Transport: a stream socket (AF_UNIX, SOCK_STREAM) that cordo sets up once per login; the helper
// serves it until end of file.
//
// Frame: a 4-byte little-endian length N, 1 <= N <= 1 MiB, then N bytes: one byte of code, then zero
// or more fields, each a 4-byte little-endian length L and L bytes. A length out of range, or fields
// that do not fill the N bytes exactly, is a protocol error: the helper closes the connection.
//
// Long messages: a message whose last field does not fit in one frame (a user list of a million
// names, a large menu file, either way) goes as a first frame of code 0x80 | CODE with its fields
// up to the last, then the first part of the last field, then that field's whole length in decimal;
// then frames of code More (0xFF), one part each, until the last field has its whole length. The
// whole message stays under kMaxMessageBytes; a More frame where none is due, a first frame whose
// length field is no number, or a part past the length is a protocol error.
//
// Requests (code [fields]) and their Ok replies; every request may instead be answered Error:
//   Hello      1  []               -> Ok [owner, connection]   owner: the caller's menu name;
//                                     connection: the decimal connection number the helper holds
//   Read       2  [name]           -> Ok [content]
//   Write      3  [name, content]  -> Ok []      replaced atomically: old file or new, never a cut one
//   Exists     4  [name]           -> Ok ["1" | "0"]
//   List       5  [pattern]        -> Ok [name...]  files of the root matching a DOS pattern that the
//                                     caller may read; never hidden files, never temporaries
//   Delete     6  [pattern]        -> Ok []      Error NotFound when nothing matched
//   Rename     7  [from, to]       -> Ok []      Error Exists when `to` exists
//   ListLock   8  []               -> Ok [user list, empty when missing]; holds the user list's lock
//                                     for this connection until ListWrite, ListUnlock or the end
//   ListWrite  9  [content]        -> Ok []      only while locked; replaces the list and unlocks
//   ListUnlock 10 []               -> Ok []
//   CopyUser   11 [from]           -> Ok []      copies every file of base name `from` to the
//                                     caller's own base name, only while the caller has no main menu
//   MayActAs   12 [name]           -> Ok []      or Error AccessDenied: may the caller work on the
//                                     menus of `name`
//   Defaults   13 []               -> Ok [name]  the user whose menus registration offers first;
//                                     empty when none is named
//   SetDefaults 14 [name]          -> Ok []      names it (a base name, or empty for none)
//   Check      15 ["check"|"repair"] -> Ok [finding...]  what is wrong in the root, one line each,
//                                     and with "repair" what was put right
//   Admin      16 []               -> Ok []      or Error AccessDenied: is the caller a member of the
//                                     administrators' group
//   FindLine   17 [name, line]     -> Ok ["1" | "0"]  whether the file has `line` as one of its
//                                     lines (CR LF not counted): one name looked for in a user list
//                                     of a million, without sending the list
// SetDefaults and Check are for members of the administrators' group alone, whatever the policy.
// Hello comes first: any other request before a successful Hello is answered AccessDenied; a Hello
// refused ends the connection. An unknown code or a wrong number of fields is answered Error Other.
// Read, Exists, List and FindLine follow the caller's right to read a file (AccessDenied where it
// has none).
// The user list changes only through ListLock and ListWrite: Write, Delete and Rename never touch
// it. ListLock waits at most 10 seconds for another connection's hold (then Error Other), and a
// hold left idle for 30 seconds is let go; ListWrite without the hold is Error Other. A ListLock that
// waited its 10 seconds in vain is answered Busy.
//
// Replies: code Ok (0) with the fields above, or Error (1) with one field of one byte, the kind:
// NotFound 1, AccessDenied 2, Exists 3, Other 4, BadName 5, Busy 6.
//
// Names: a plain DOS name, a base of 1 to 8 characters from A-Z a-z 0-9 _-$~!#%&'(){}@^` and
// optionally "." and an extension of 1 to 3 of the same; nothing else (no path, no leading dot).
// Existing files are found ignoring case; a new file gets the name as requested. The user list is
// "USERLIST.MNU" (made as "userlist.mnu" where there is none). Patterns are names where "?" and
// "*" may stand among the characters: "?" matches one character, or none at the end of the base or
// extension; "*" the rest of the base or extension.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corridor::store {

inline constexpr std::uint32_t kMaxFrameBytes = 1u << 20;
inline constexpr std::size_t kLengthBytes = 4;
// The most one message carries over all its frames: far above any list of names a disk holds in
// practice, low enough that no caller can make the helper hold more.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{256} << 20;
// A frame that starts a long message has this bit in its code; the parts follow as More frames.
inline constexpr std::uint8_t kLongBit = 0x80;
inline constexpr std::uint8_t kMoreCode = 0xFF;

enum class Op : std::uint8_t {
  Hello = 1,
  Read = 2,
  Write = 3,
  Exists = 4,
  List = 5,
  Delete = 6,
  Rename = 7,
  ListLock = 8,
  ListWrite = 9,
  ListUnlock = 10,
  CopyUser = 11,
  MayActAs = 12,
  Defaults = 13,
  SetDefaults = 14,
  Check = 15,
  Admin = 16,
  FindLine = 17,
};

enum class Reply : std::uint8_t { Ok = 0, Error = 1 };

enum class ErrorKind : std::uint8_t { NotFound = 1, AccessDenied = 2, Exists = 3, Other = 4, BadName = 5, Busy = 6 };

inline constexpr std::string_view kUserListName = "USERLIST.MNU";
// How a new user list is spelled: as the menu program names it, and as every root has it.
inline constexpr std::string_view kNewUserListName = "userlist.mnu";

// One frame's content: the code (an Op in a request, a Reply in a reply) and its fields.
struct Message {
  std::uint8_t code = 0;
  std::vector<std::string> fields;
  bool operator==(const Message&) const = default;
};

// How many fields each request carries, by code; -1 for a code that is no request.
constexpr int requestFieldCount(std::uint8_t code) {
  constexpr int counts[] = {-1, 0, 1, 2, 1, 1, 1, 2, 0, 1, 0, 1, 1, 0, 1, 1, 0, 2};
  return code < sizeof counts / sizeof counts[0] ? counts[code] : -1;
}

inline Message request(Op op, std::vector<std::string> fields = {}) {
  return {static_cast<std::uint8_t>(op), std::move(fields)};
}
inline Message okReply(std::vector<std::string> fields = {}) {
  return {static_cast<std::uint8_t>(Reply::Ok), std::move(fields)};
}
inline Message errorReply(ErrorKind kind) {
  return {static_cast<std::uint8_t>(Reply::Error), {std::string(1, static_cast<char>(kind))}};
}
// The kind of an Error reply; nullopt for an Ok reply or an Error reply of the wrong shape.
inline std::optional<ErrorKind> errorKindOf(const Message& reply) {
  if (reply.code != static_cast<std::uint8_t>(Reply::Error) || reply.fields.size() != 1 ||
      reply.fields[0].size() != 1)
    return std::nullopt;
  return static_cast<ErrorKind>(static_cast<unsigned char>(reply.fields[0][0]));
}

// --- Frames ---------------------------------------------------------------------------------------

inline void appendLength(std::string& out, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
}

inline std::uint32_t readLength(std::string_view bytes) {
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return n;
}

// The frame's body size; nullopt when it would pass the frame limit (such a message is not sent).
inline std::optional<std::size_t> bodySize(const Message& m) {
  std::size_t n = 1;
  for (const std::string& f : m.fields) {
    if (f.size() > kMaxFrameBytes) return std::nullopt;
    n += kLengthBytes + f.size();
    if (n > kMaxFrameBytes) return std::nullopt;
  }
  return n;
}

// The whole frame, length first; nullopt when the message does not fit in one.
inline std::optional<std::string> encodeFrame(const Message& m) {
  auto size = bodySize(m);
  if (!size) return std::nullopt;
  std::string out;
  out.reserve(kLengthBytes + *size);
  appendLength(out, static_cast<std::uint32_t>(*size));
  out.push_back(static_cast<char>(m.code));
  for (const std::string& f : m.fields) {
    appendLength(out, static_cast<std::uint32_t>(f.size()));
    out += f;
  }
  return out;
}

// A frame's body (after its length) as a message; nullopt when the fields do not fill it exactly.
inline std::optional<Message> decodeBody(std::string_view body) {
  if (body.empty() || body.size() > kMaxFrameBytes) return std::nullopt;
  Message m;
  m.code = static_cast<std::uint8_t>(body[0]);
  body.remove_prefix(1);
  while (!body.empty()) {
    if (body.size() < kLengthBytes) return std::nullopt;
    std::uint32_t n = readLength(body);
    body.remove_prefix(kLengthBytes);
    if (n > body.size()) return std::nullopt;
    m.fields.emplace_back(body.substr(0, n));
    body.remove_prefix(n);
  }
  return m;
}

enum class FrameStatus { Complete, NeedMore, Malformed };

// Takes the first frame off the front of `buffer` (bytes as they came off the stream). NeedMore
// leaves the buffer as it is; Malformed means the stream cannot be trusted any further.
inline FrameStatus takeFrame(std::string& buffer, Message& out) {
  if (buffer.size() < kLengthBytes) return FrameStatus::NeedMore;
  std::uint32_t n = readLength(buffer);
  if (n < 1 || n > kMaxFrameBytes) return FrameStatus::Malformed;
  if (buffer.size() - kLengthBytes < n) return FrameStatus::NeedMore;
  auto m = decodeBody(std::string_view(buffer).substr(kLengthBytes, n));
  if (!m) return FrameStatus::Malformed;
  out = std::move(*m);
  buffer.erase(0, kLengthBytes + n);
  return FrameStatus::Complete;
}

// --- Long messages ------------------------------------------------------------------------------

// The largest part of a long message's last field that goes in one frame, beside the code, the
// other fields and the length.
inline constexpr std::size_t kPartBytes = kMaxFrameBytes / 2;

// The frames of a message, one after the other; nullopt when even that cannot carry it (a field
// before the last too large for a frame, or the whole over kMaxMessageBytes).
inline std::optional<std::string> encodeMessage(const Message& m) {
  if (auto one = encodeFrame(m)) return one;
  if (m.fields.empty() || (m.code & kLongBit) || m.code == kMoreCode) return std::nullopt;
  std::size_t total = 0;
  for (const std::string& f : m.fields) total += f.size();
  if (total > kMaxMessageBytes) return std::nullopt;
  const std::string& last = m.fields.back();
  Message first{static_cast<std::uint8_t>(m.code | kLongBit), {m.fields.begin(), m.fields.end() - 1}};
  first.fields.push_back(last.substr(0, kPartBytes));
  first.fields.push_back(std::to_string(last.size()));
  auto out = encodeFrame(first);
  if (!out) return std::nullopt;
  for (std::size_t at = first.fields[first.fields.size() - 2].size(); at < last.size(); at += kPartBytes)
    *out += *encodeFrame(Message{kMoreCode, {last.substr(at, kPartBytes)}});
  return out;
}

// A long message while its parts come in.
struct MessageAssembly {
  std::optional<Message> pending;
  std::size_t lastFieldBytes = 0;  // the whole length its last field will have
};

// Takes the next whole message off the front of `buffer`, gathering a long one's frames in
// `assembly`. NeedMore leaves what has come so far; Malformed means the stream cannot be trusted.
inline FrameStatus takeMessage(std::string& buffer, MessageAssembly& assembly, Message& out) {
  for (;;) {
    Message frame;
    FrameStatus status = takeFrame(buffer, frame);
    if (status != FrameStatus::Complete) return status;
    if (assembly.pending) {
      if (frame.code != kMoreCode || frame.fields.size() != 1) return FrameStatus::Malformed;
      std::string& last = assembly.pending->fields.back();
      if (frame.fields[0].empty() || frame.fields[0].size() > assembly.lastFieldBytes - last.size())
        return FrameStatus::Malformed;
      last += frame.fields[0];
    } else if (frame.code == kMoreCode) {
      return FrameStatus::Malformed;
    } else if (!(frame.code & kLongBit)) {
      out = std::move(frame);
      return FrameStatus::Complete;
    } else {
      if (frame.fields.size() < 2) return FrameStatus::Malformed;
      const std::string& length = frame.fields.back();
      if (length.empty() || length.size() > 10 || length.find_first_not_of("0123456789") != std::string::npos)
        return FrameStatus::Malformed;
      const std::size_t whole = std::stoull(length);
      std::size_t before = 0;
      for (std::size_t i = 0; i + 1 < frame.fields.size(); ++i) before += frame.fields[i].size();
      const std::size_t firstPart = frame.fields[frame.fields.size() - 2].size();
      if (whole < firstPart || whole + before > kMaxMessageBytes) return FrameStatus::Malformed;
      frame.fields.pop_back();
      frame.code = static_cast<std::uint8_t>(frame.code & ~kLongBit);
      assembly.lastFieldBytes = whole;
      frame.fields.back().reserve(whole);
      assembly.pending = std::move(frame);
    }
    if (assembly.pending->fields.back().size() == assembly.lastFieldBytes) {
      out = std::move(*assembly.pending);
      assembly.pending.reset();
      return FrameStatus::Complete;
    }
  }
}

// --- Names and patterns ---------------------------------------------------------------------------

constexpr bool isDosNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("_-$~!#%&'(){}@^`").find(c) != std::string_view::npos;
}

namespace detail {
constexpr bool isPart(std::string_view part, std::size_t most, bool wildcards) {
  if (part.empty() || part.size() > most) return false;
  for (char c : part)
    if (!isDosNameChar(c) && !(wildcards && (c == '?' || c == '*'))) return false;
  return true;
}
constexpr bool isName(std::string_view name, bool wildcards) {
  auto dot = name.find('.');
  if (dot == std::string_view::npos) return isPart(name, 8, wildcards);
  return isPart(name.substr(0, dot), 8, wildcards) && isPart(name.substr(dot + 1), 3, wildcards);
}
}  // namespace detail

// A base of 1..8 name characters, optionally "." and an extension of 1..3.
constexpr bool isPlainDosName(std::string_view name) { return detail::isName(name, false); }
// A base alone: a user's name as it stands in file names.
constexpr bool isPlainBaseName(std::string_view name) { return detail::isPart(name, 8, false); }
// A name in which "?" and "*" may stand for characters.
constexpr bool isPlainDosPattern(std::string_view pattern) { return detail::isName(pattern, true); }

// The base of a name: up to its dot.
constexpr std::string_view baseOf(std::string_view name) { return name.substr(0, name.find('.')); }
// The extension of a name, without its dot; empty when it has none.
constexpr std::string_view extensionOf(std::string_view name) {
  auto dot = name.find('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

namespace detail {
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr bool matchPart(std::string_view pattern, std::string_view text) {
  std::size_t i = 0;
  for (; i < pattern.size(); ++i) {
    char p = pattern[i];
    if (p == '*') return true;
    if (p == '?') {
      // Past the end of the text a "?" matches nothing, so only "?" and "*" may follow.
      if (i >= text.size()) return pattern.substr(i).find_first_not_of("?*") == std::string_view::npos;
      continue;
    }
    if (i >= text.size() || upper(p) != upper(text[i])) return false;
  }
  return i == text.size();
}
}  // namespace detail

// The DOS rules, ignoring case. "NAME*" without a dot matches only names without an extension, as
// on DOS; "*" alone is taken as "*.*".
constexpr bool matchesStorePattern(std::string_view pattern, std::string_view name) {
  if (pattern == "*") return true;
  return detail::matchPart(baseOf(pattern), baseOf(name)) &&
         detail::matchPart(extensionOf(pattern), extensionOf(name));
}

}  // namespace corridor::store
