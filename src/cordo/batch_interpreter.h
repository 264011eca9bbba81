// The DOS batch interpreter of cordo: runs "choice.bat" line by line as DOS ran it, with the
// built-ins the hand-off batches use and every other line through the host's shell.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "cordo/batch_host.h"
#include "cordo/drive_map.h"

namespace cordo {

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
inline constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";

}  // namespace cordo
