// The batch the menu program hands over: choice.bat in the folder it ended in. That folder must be
// the session folder or a connection folder directly in it; the batch is found through the
// folder's descriptor, opened without following a link, checked on the descriptor opened, and read
// from that same descriptor, so that nothing can be put in its place between the check and the
// reading.
#pragma once

#include <string>

#include "cordo/session_folder.h"

namespace cordo {

enum class HandOff { Nothing, Run, Refused };

struct HandOffBatch {
  HandOff kind = HandOff::Nothing;  // Nothing: no batch (or the folder is gone): the session ends
  std::string directory;            // Run: where the batch starts
  std::string text;                 // Run: the batch as read, in UTF-8 (the file is code page 437)
  std::string error;                // Refused: why it was not run, one line
};

// reported: the folder the menu program said it ended in.
HandOffBatch takeHandOffBatch(const SessionFolder& session, const std::string& reported);

}  // namespace cordo
