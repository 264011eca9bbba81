// One line of a DOS batch, taken apart as COMMAND.COM took it apart: the "@" that hides its echo,
// the built-in commands, and the lines that go to the host's shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cordo {

enum class BatchVerb {
  Nothing,      // an empty line, a label or a remark
  EchoOff,
  EchoOn,
  EchoStatus,   // "echo" alone: tells whether echo is on
  EchoText,     // argument: the text, possibly empty ("echo.")
  Cls,
  ChangeDir,    // argument: the path, possibly with a drive ("D:\X"); empty shows the directory
  SwitchDrive,  // argument: the letter in capitals
  Pause,
  Mem,          // argument: the switches ("/c")
  More,         // argument: more's own arguments
  Logout,
  Cordo,
  Shell,        // argument: the command line for /bin/sh -c
};

struct BatchLine {
  bool hideEcho = false;  // the line began with "@"
  std::string shown;      // the line as echo shows it
  BatchVerb verb = BatchVerb::Nothing;
  std::string argument;
  // "LEFT | more": the producer whose output more pages (a built-in or a shell line).
  std::string pipedFrom;
  // "mem | RIGHT": the shell line that reads mem's report.
  std::string pipedInto;
};

BatchLine parseBatchLine(std::string_view line);

// The lines of a batch: CR LF or LF line ends, a last line without one counts, and Ctrl-Z ends
// the text as it ended a DOS file.
std::vector<std::string> splitBatchLines(std::string_view text);

}  // namespace cordo
