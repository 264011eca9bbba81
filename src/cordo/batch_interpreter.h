// The DOS batch interpreter of cordo: runs "choice.bat" line by line as DOS ran it, with the
// built-ins the hand-off batches use and every other line through the host's shell.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cordo/drive_map.h"

namespace cordo {

struct TerminalSize {
  int rows = 0;  // 0: the output is not a terminal, so more does not stop for keys
  int columns = 80;
};

// Receives output of a command piece by piece; returns false to stop reading it.
using ChunkSink = std::function<bool(std::string_view chunk)>;

// What the interpreter needs from the machine. The terminal face runs real commands on the real
// terminal; the tests' face records what was asked.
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

struct BatchState {
  DriveMap drives;
  char currentDrive = 'C';
  std::array<std::vector<std::string>, 26> directories;  // per drive, the names below its root
  bool echoOn = true;

  DosDirectory current() const;
};

// The state of a batch that starts in `hostDir`: on the drive that holds it (else C: at its
// root), echo on, every other drive at its root.
BatchState startBatchState(const DriveMap& drives, const std::string& hostDir);

enum class BatchEnd {
  Finished,   // the last line ran: the session is over
  Restart,    // a "cordo" line: back to the menu
  LoggedOut,  // a "logout" line ran the network logout
};

BatchEnd runBatch(BatchState& state, std::string_view batchText, BatchHost& host);

// The fixed texts of the built-ins, as DOS printed them.
inline constexpr std::string_view kInvalidDrive = "Invalid drive";
inline constexpr std::string_view kInvalidDirectory = "Invalid directory";
inline constexpr std::string_view kPausePrompt = "Press any key to continue . . .";
inline constexpr std::string_view kMorePrompt = "-- More --";
inline constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";

}  // namespace cordo
