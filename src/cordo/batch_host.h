// What the batch interpreter and its built-in commands need from the machine. The terminal face
// (terminal_host) runs real commands on the real terminal; the tests' face records what was asked.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cordo {

struct TerminalSize {
  int rows = 0;  // 0: the output is not a terminal, so more does not stop for keys
  int columns = 80;
};

// Receives output of a command piece by piece; returns false to stop reading it.
using ChunkSink = std::function<bool(std::string_view chunk)>;

class BatchHost {
 public:
  virtual ~BatchHost() = default;
  virtual void write(std::string_view text) = 0;
  // Runs a line through /bin/sh -c in `directory` on the terminal and waits for it.
  virtual void runShell(const std::string& command, const std::string& directory) = 0;
  // The same with the line's standard output read piece by piece into `sink`.
  virtual void runShellInto(const std::string& command, const std::string& directory, const ChunkSink& sink) = 0;
  // The same with `input` as the line's standard input.
  virtual void runShellFrom(const std::string& command, const std::string& directory, const std::string& input) = 0;
  // Cordo's own standard input, for a more that pages it.
  virtual void readStandardInput(const ChunkSink& sink) = 0;
  // One key, in raw mode; nothing at the end of input.
  virtual std::optional<char> waitKey() = 0;
  virtual std::string memoryReport(bool classify) = 0;
  // Runs the network logout command (no shell) and waits for it.
  virtual void runLogout() = 0;
  virtual TerminalSize terminalSize() = 0;
};

}  // namespace cordo
