/*
 * Asks the terminal what it can do and sorts the bytes that come back into answers and typed keys.
 * probeTerminal sends the queries, then parses all it has received after each read, until the
 * device attributes arrive, the time runs out or reading fails. A last parse turns an unfinished
 * remainder into keys, so typed input is kept.
 */
#include "host/terminal_probe.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

namespace corridor {

namespace {

constexpr char kEsc = '\x1b';
// Image id 31 of one pixel: a terminal with kitty graphics answers "i=31;OK" and shows nothing.
constexpr std::string_view kKittyQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view kAreaQuery = "\x1b[14t", kCellQuery = "\x1b[16t", kAttributesQuery = "\x1b[c";
// XTVERSION: answered as a device control string ">|" and the name, by terminals that know it.
constexpr std::string_view kVersionQuery = "\x1b[>0q";

// Splits at semicolons, an absent number counting as 0: "6;20;10" gives 6, 20 and 10, and an empty
// string a single 0. Digits stop being added once a number reaches 100000, so it cannot overflow.
std::vector<int> numbers(std::string_view params) {
  std::vector<int> out(1, 0);
  for (char c : params) {
    if (c == ';') out.push_back(0);
    else if (c >= '0' && c <= '9' && out.back() < 100000) out.back() = out.back() * 10 + (c - '0');
  }
  return out;
}

void readControlSequence(std::string_view params, char final, TerminalAnswers& a, std::string_view whole) {
  if (final == 'c' && !params.empty() && params[0] == '?') {
    a.complete = true;
    std::vector<int> attributes = numbers(params.substr(1));
    // The first number is the terminal's class; the attributes follow it.
    for (std::size_t i = 1; i < attributes.size(); ++i)
      if (attributes[i] == 4) a.sixel = true;
    return;
  }
  // Size reports give height before width: "6;20;10" is a cell 20 pixels high and 10 wide. A
  // report with a missing or zero size is dropped, not taken for keys.
  if (final == 't' && (params.substr(0, 2) == "6;" || params.substr(0, 2) == "4;")) {
    std::vector<int> n = numbers(params);
    if (n.size() == 3 && n[1] > 0 && n[2] > 0) {
      if (n[0] == 6) {
        a.cellHeight = n[1];
        a.cellWidth = n[2];
      } else {
        a.areaHeight = n[1];
        a.areaWidth = n[2];
      }
    }
    return;
  }
  a.keys += whole;  // a cursor or function key, say
}

}  // namespace

// Searching backwards from position 0 can match only at the start, so this is a prefix test.
bool sixelNeedsWholeFrames(const TerminalAnswers& answers) { return answers.version.rfind("XTerm(", 0) == 0; }

std::string terminalQueries(bool graphics) {
  std::string q;
  if (graphics) q += kKittyQuery;
  q += kAreaQuery;
  q += kCellQuery;
  q += kVersionQuery;
  // This must stay last: its answer ends the wait, and answers still to come after it would not be
  // read.
  q += kAttributesQuery;
  return q;
}

TerminalAnswers parseTerminalAnswers(std::string_view bytes, bool final) {
  TerminalAnswers a;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] != kEsc) {
      a.keys += bytes[i++];
      continue;
    }
    // A lone Esc at the end may be the key or the start of an answer, so it becomes a key only
    // when nothing more will be read.
    if (i + 1 >= bytes.size()) {
      if (!final) break;
      a.keys += bytes[i++];
      continue;
    }
    if (bytes[i + 1] == '_' || bytes[i + 1] == 'P') {  // a command or control string, ended by ESC backslash
      std::size_t end = bytes.find("\x1b\\", i + 2);
      if (end == std::string_view::npos) {
        if (!final) break;
        a.keys += bytes.substr(i);
        i = bytes.size();
        continue;
      }
      std::string_view body = bytes.substr(i + 2, end - i - 2);
      if (bytes[i + 1] == '_' && body.size() > 1 && body[0] == 'G') {
        std::size_t semi = body.find(';');
        // For "Gi=31;OK" the semicolon is at 5, so the keys are "i=31" and the message "OK".
        std::string_view keys = body.substr(1, semi == std::string_view::npos ? std::string_view::npos : semi - 1);
        std::string_view message = semi == std::string_view::npos ? std::string_view() : body.substr(semi + 1);
        if (keys.find("i=31") != std::string_view::npos && message == "OK") a.kittyGraphics = true;
      } else if (bytes[i + 1] == 'P' && body.substr(0, 2) == ">|") {
        a.version = std::string(body.substr(2, 64));
      }
      // Strings that match neither form are skipped whole and do not reach the keys.
      i = end + 2;
      continue;
    }
    if (bytes[i + 1] == '[') {
      std::size_t j = i + 2;
      // Bytes 0x20 to 0x3F belong inside a control sequence; the first one outside that range
      // should be its final byte, 0x40 to 0x7E.
      while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) >= 0x20 && static_cast<unsigned char>(bytes[j]) <= 0x3F)
        ++j;
      if (j >= bytes.size()) {
        if (!final) break;
        a.keys += bytes.substr(i);
        i = bytes.size();
        continue;
      }
      const char last = bytes[j];
      if (static_cast<unsigned char>(last) < 0x40 || static_cast<unsigned char>(last) > 0x7E) {
        a.keys += bytes.substr(i, j - i);  // not a control sequence after all: keys as typed
        // The byte that broke the sequence is looked at again, as it may be an Esc that starts the
        // next one.
        i = j;
        continue;
      }
      readControlSequence(bytes.substr(i + 2, j - i - 2), last, a, bytes.substr(i, j + 1 - i));
      i = j + 1;
      continue;
    }
    a.keys += bytes[i++];  // Esc pressed, and the next key follows
  }
  return a;
}

TerminalAnswers probeTerminal(int fd, bool graphics, int timeoutMs) {
  const std::string queries = terminalQueries(graphics);
  std::size_t sent = 0;
  while (sent < queries.size()) {
    ssize_t n = ::write(fd, queries.data() + sent, queries.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    // With the queries not fully sent, the result is empty and `complete` stays false.
    if (n <= 0) return {};
    sent += static_cast<std::size_t>(n);
  }
  using Steady = std::chrono::steady_clock;
  // One deadline on a steady clock covers the whole wait, so interruptions, partial reads and
  // changes of the system time do not lengthen it.
  const Steady::time_point deadline = Steady::now() + std::chrono::milliseconds(timeoutMs);
  std::string received;
  for (;;) {
    // Parsing from the beginning each time joins an answer that was split between two reads.
    TerminalAnswers a = parseTerminalAnswers(received, false);
    if (a.complete) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(p.revents & POLLIN)) break;
    char buf[512];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    received.append(buf, static_cast<std::size_t>(n));
  }
  return parseTerminalAnswers(received, true);
}

}  // namespace corridor
