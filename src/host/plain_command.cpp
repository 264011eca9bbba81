/*
 * Decides whether a command line can run without a shell, and supplies what a shell would
 * otherwise have provided. A line is cut into plain words, and one character with a shell meaning
 * rejects all of it. For a line that passes, the other functions find the program on the search
 * path, work out PWD and word the message for a death by signal. They share no state, and starting
 * the process is left to the caller.
 */
#include "host/plain_command.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace corridor {

namespace {

// Everything that means something to a shell somewhere in a line; braces and "!" too, which only
// some shells give a meaning, since a line sent to the shell needlessly loses nothing.
constexpr std::string_view kShellCharacters = ";&|<>()$`\\\"'*?[]~#={}!";

// The first words that run inside the shell, or start one of its compound commands.
constexpr std::array<std::string_view, 55> kShellWords = {
    ".",      ":",      "[",       "[[",      "]]",     "alias",    "bg",      "break",  "case",   "cd",
    "chdir",  "command", "continue", "declare", "do",     "done",     "echo",    "elif",   "else",   "esac",
    "eval",   "exec",   "exit",    "export",  "false",  "fc",       "fg",      "fi",     "for",    "function",
    "getopts", "hash",  "if",      "in",      "jobs",   "kill",     "let",     "local",  "printf", "pwd",
    "read",   "readonly", "return", "select", "set",    "shift",    "source",  "test",   "then",   "time",
    "times",  "trap",   "true",    "type",    "ulimit"};
constexpr std::array<std::string_view, 6> kMoreShellWords = {"umask", "unalias", "unset", "until", "wait", "while"};

bool isShellWord(std::string_view word) {
  auto in = [&](const auto& list) { return std::find(list.begin(), list.end(), word) != list.end(); };
  return in(kShellWords) || in(kMoreShellWords);
}

// The regular-file test matters because directories usually carry execute permission too and would
// pass access alone.
bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

namespace {

// The words of a line without quoting, expansion, redirection or anything else a shell acts on.
std::optional<std::vector<std::string>> plainWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      continue;
    }
    // The unsigned byte keeps UTF-8 text acceptable: as a signed char, its bytes from 0x80 up
    // would be negative and count as control characters.
    if (byte < 0x20 || byte == 0x7f || kShellCharacters.find(c) != std::string_view::npos) return std::nullopt;
    word += c;
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

// A blank line gives nothing as well, so a returned list has at least one word.
std::optional<std::vector<std::string>> plainCommandWords(std::string_view line) {
  auto words = plainWords(line);
  if (!words || words->empty() || isShellWord(words->front())) return std::nullopt;
  return words;
}

// A redirection makes plainWords fail, so "true > file", which would create a file, does not count
// as doing nothing.
bool doesNothing(std::string_view line) {
  auto words = plainWords(line);
  if (!words || words->empty()) return false;
  const std::string& first = words->front();
  return first == "true" || first == "false" || first == ":";
}

std::optional<std::string> findProgram(const std::string& name, std::string_view path, const std::string& directory) {
  if (name.empty()) return std::nullopt;
  auto in = [&](const std::string& candidate) {
    return candidate[0] == '/' || directory.empty() ? candidate : directory + "/" + candidate;
  };
  if (name.find('/') != std::string::npos) return isExecutableFile(in(name)) ? std::optional(in(name)) : std::nullopt;
  // With path "/bin::/usr/bin" and name "ls" this tries /bin/ls, then ls in the directory itself,
  // then /usr/bin/ls. An empty path counts as one empty entry, so the directory is still searched
  // once.
  for (size_t start = 0;;) {
    const size_t end = std::min(path.find(':', start), path.size());
    const std::string_view dir = path.substr(start, end - start);
    const std::string candidate = in(dir.empty() ? name : std::string(dir) + "/" + name);
    if (isExecutableFile(candidate)) return candidate;
    if (end == path.size()) return std::nullopt;
    start = end + 1;
  }
}

std::string shellPwd(const char* inherited, const std::string& directory) {
  const std::string here = directory.empty() ? "." : directory;
  struct stat there {}, named {};
  // Comparing device and inode rather than text keeps an inherited path that reaches the directory
  // through a symbolic link.
  if (inherited && inherited[0] == '/' && ::stat(here.c_str(), &there) == 0 && ::stat(inherited, &named) == 0 &&
      there.st_dev == named.st_dev && there.st_ino == named.st_ino)
    return inherited;
  char buffer[PATH_MAX];
  return ::realpath(here.c_str(), buffer) ? std::string(buffer) : std::string();
}

std::string shellSignalMessage(int waitStatus) {
  if (!WIFSIGNALED(waitStatus)) return {};
  const int sig = WTERMSIG(waitStatus);
  // These two are the quiet cases, Ctrl-C and a closed pipe.
  if (sig == SIGINT || sig == SIGPIPE) return {};
  const char* name = strsignal(sig);
  return std::string(name ? name : "Unknown signal") + (WCOREDUMP(waitStatus) ? " (core dumped)" : "") + "\n";
}

}  // namespace corridor
