// The session folder: where one login's connection folders, hand-off batches and state files live,
// private to the user. $XDG_RUNTIME_DIR/corridor when the runtime folder is the user's own and
// private, else ~/.cache/corridor. Nobody else may look into it or put a batch there, so cordo uses
// it only when it is a real folder (no link), the user's own, with no rights for group or others.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cordo/drive_map.h"

namespace cordo {

struct SessionFolder {
  std::string path;  // absolute
  int fd = -1;       // the folder itself, close-on-exec, held for the whole login
};

struct SessionFolderOpened {
  std::optional<SessionFolder> folder;  // nothing when cordo cannot start
  std::vector<std::string> warnings;    // a runtime folder that was passed over, one line
  std::string error;                    // why there is no session folder, one line
};

// Finds the folder, creates it (and ~/.cache) with mode 0700 where missing, and checks it. HOME
// comes from the password database when the environment has none.
SessionFolderOpened openSessionFolder(const EnvironmentLookup& lookup);

// Whether the open directory `dirFd` is the session folder or a folder directly in it, the user's
// own: the only places a hand-off batch is run from. Decided by the folders' identities, not by
// their names.
bool isSessionPlace(const SessionFolder& folder, int dirFd);

}  // namespace cordo
