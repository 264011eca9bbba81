// Taking batch lines apart. The command word ends where COMMAND.COM ended it, so "cd\dos", "cd..",
// "echo." and "mem/c" are the built-ins they were; everything else is a shell line, passed on
// exactly as written.
#include "cordo/batch_line.h"

#include <algorithm>

#include "common/ascii.h"

namespace cordo {

namespace {

// A hyphen is not among these, so "cls-all" stays one word and matches no built-in, while
// "more.sh" gives the word "more" and is turned away by its ".".
constexpr std::string_view kWordEnds = " \t.,;=:+[]()/\\\"<>|";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view trim(std::string_view s) { return trimRight(trimLeft(s)); }

std::string unquote(std::string_view s) {
  // The length test leaves a lone quote as it is, since it would be both front and back.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return std::string(s);
}

// The places of "|" that join two commands: outside the shell's quotes, and not "||".
std::vector<size_t> pipePositions(std::string_view s) {
  std::vector<size_t> found;
  bool inSingle = false, inDouble = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (inSingle) {
      if (c == '\'') inSingle = false;
    } else if (c == '\\') {
      // Skips the escaped character, so neither \| nor \" counts. Single quotes are tested before
      // this because a backslash is an ordinary character inside them.
      ++i;
    } else if (inDouble) {
      if (c == '"') inDouble = false;
    } else if (c == '\'') {
      inSingle = true;
    } else if (c == '"') {
      inDouble = true;
    } else if (c == '|') {
      // Steps over the second bar too, or the next turn would take it for a pipe: "a || b" yields
      // no position.
      if (i + 1 < s.size() && s[i + 1] == '|') ++i;
      else found.push_back(i);
    }
  }
  return found;
}

BatchLine shellLine(std::string_view text) {
  BatchLine line;
  line.verb = BatchVerb::Shell;
  line.argument = std::string(trimRight(text));
  return line;
}

BatchLine verbLine(BatchVerb verb, std::string_view argument = {}) {
  BatchLine line;
  line.verb = verb;
  line.argument = std::string(argument);
  return line;
}

BatchLine parseEcho(std::string_view text, std::string_view rest) {
  if (rest.empty()) return verbLine(BatchVerb::EchoStatus);
  // Redirection and pipes are the shell's business, and its echo prints text the same way.
  if (rest.find_first_of("<>|") != std::string_view::npos) return shellLine(text);
  if (isBlank(rest[0])) {
    // Only the one blank after the word is dropped, so further leading blanks are printed. The
    // trimmed, lower-cased copy serves just to recognise "on", "off" and an empty text.
    std::string_view words = rest.substr(1);
    std::string word = corridor::toLowerAscii(trim(words));
    if (word == "off") return verbLine(BatchVerb::EchoOff);
    if (word == "on") return verbLine(BatchVerb::EchoOn);
    if (word.empty()) return verbLine(BatchVerb::EchoStatus);
    return verbLine(BatchVerb::EchoText, words);
  }
  // A quote ends the command word but belongs to the text, so it is printed, unlike the separator
  // dropped below.
  if (rest[0] == '"') return verbLine(BatchVerb::EchoText, rest);
  return verbLine(BatchVerb::EchoText, rest.substr(1));  // "echo." and its kin
}

// One command without "@" and without pipes.
BatchLine parseCommand(std::string_view text) {
  // With no word end the search gives npos, which the minimum turns into the full length: the
  // whole text is the word and the rest is empty.
  size_t end = std::min(text.find_first_of(kWordEnds), text.size());
  std::string word = corridor::toLowerAscii(text.substr(0, end));
  std::string_view rest = text.substr(end);
  bool takesArguments = rest.empty() || isBlank(rest[0]) || rest[0] == '/';

  if (word == "echo") return parseEcho(text, rest);
  if (word == "cd" || word == "chdir") {
    // The rest keeps the character that ended the word, so "cd.." passes ".." and "cd\dos" passes
    // "\dos" as the directory.
    if (rest.empty() || isBlank(rest[0]) || rest[0] == '.' || rest[0] == '\\' || rest[0] == '/')
      return verbLine(BatchVerb::ChangeDir, unquote(trim(rest)));
    return shellLine(text);
  }
  if (!takesArguments) return shellLine(text);  // "more.sh", "cls-all": programs, not built-ins
  if (word == "rem") return verbLine(BatchVerb::Nothing);
  if (word == "cls") return verbLine(BatchVerb::Cls);
  if (word == "pause") return verbLine(BatchVerb::Pause);
  if (word == "mem") return verbLine(BatchVerb::Mem, trim(rest));
  if (word == "more") return verbLine(BatchVerb::More, trim(rest));
  if (word == "logout") return verbLine(BatchVerb::Logout);
  if (word == "cordo") return verbLine(BatchVerb::Cordo);
  return shellLine(text);
}

}  // namespace

BatchLine parseBatchLine(std::string_view raw) {
  std::string_view text = trimLeft(raw);
  bool hide = false;
  while (!text.empty() && text.front() == '@') {
    hide = true;
    text = trimLeft(text.substr(1));
  }
  text = trimRight(text);

  BatchLine line;
  // Labels do nothing here. The empty test must come first, as front() needs a character.
  if (text.empty() || text.front() == ':') {
    line = verbLine(BatchVerb::Nothing);
  } else if (text.size() == 2 && text[1] == ':' && corridor::isAsciiLetter(text[0])) {
    // The interpreter uses the first character of the argument as the drive, so "d:" is stored as
    // "D".
    line = verbLine(BatchVerb::SwitchDrive, std::string(1, corridor::upperAscii(text[0])));
  } else if (auto pipes = pipePositions(text); !pipes.empty()) {
    // Split at the last bar for a closing more: "a | b | more" pages the output of "a | b". For a
    // leading mem the split is at the first bar, so all later commands receive its report.
    std::string_view left = trim(text.substr(0, pipes.back()));
    BatchLine last = parseCommand(trim(text.substr(pipes.back() + 1)));
    BatchLine first = parseCommand(trim(text.substr(0, pipes.front())));
    // Tested before mem, so "mem /c | more" becomes a More line with "mem /c" as its source, which
    // the interpreter parses again.
    if (last.verb == BatchVerb::More && !left.empty()) {
      line = last;
      line.pipedFrom = std::string(left);
    } else if (first.verb == BatchVerb::Mem && pipes.front() + 1 < text.size()) {
      line = first;
      line.pipedInto = std::string(trim(text.substr(pipes.front() + 1)));
      if (line.pipedInto.empty()) line = shellLine(text);
    } else {
      line = shellLine(text);
    }
  } else {
    line = parseCommand(text);
  }
  // Set only now, because the branches above replace the whole line and would lose it.
  line.hideEcho = hide;
  line.shown = std::string(text);
  return line;
}

std::vector<std::string> splitBatchLines(std::string_view text) {
  // Character 0x1A is the DOS end-of-file mark: it and whatever follows are dropped, and without
  // one the whole text is kept.
  text = text.substr(0, std::min(text.find('\x1a'), text.size()));
  std::vector<std::string> lines;
  size_t start = 0;
  // A final newline adds no empty line, but blank lines in between are kept: "a\n\nb\n" gives "a",
  // "" and "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace cordo
