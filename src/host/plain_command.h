// Command lines a shell has nothing to do for: plain words naming a program and its arguments.
// Such a line is started directly, as make does, which spares a /bin/sh for every command; any
// other line still goes through /bin/sh -c, and the result is the same either way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corridor {

inline constexpr const char* kShellPath = "/bin/sh";

// The words of a line with nothing for a shell to do: no quoting, expansion, globbing,
// redirection, pipe, list, comment, assignment or control character, and a first word that is no
// shell builtin or keyword (those act in the shell itself). Nothing for any other line.
std::optional<std::vector<std::string>> plainCommandWords(std::string_view line);

// A line whose whole effect would be an exit status: `true`, `false` or `:` with plain words
// after it. A batch reads no status, so such a line needs no process at all.
bool doesNothing(std::string_view line);

// The program a name stands for, searched on `path` as a shell in `directory` (empty: the
// current one) searches it: a name with a slash is taken as it is, an empty entry is the directory
// itself, and what is relative is taken in the directory. Nothing when none is executable.
std::optional<std::string> findProgram(const std::string& name, std::string_view path,
                                       const std::string& directory = "");

// The PWD a shell in `directory` (empty: the current one) exports for its commands: the inherited
// one when it is absolute and names that directory, else its physical path; empty when there is
// none.
std::string shellPwd(const char* inherited, const std::string& directory = "");

// What the shell says on standard error when a command it waited for ended by a signal
// ("Terminated", "Segmentation fault (core dumped)"; nothing for Ctrl-C or a closed pipe), so that
// a line started directly ends just as visibly. Empty when there is nothing to say.
std::string shellSignalMessage(int waitStatus);

}  // namespace corridor
