// Connection numbers: the lowest free number from 1 to 250, held by an exclusive lock on a file of
// that number in a hidden folder of the menu root. The lock dies with its process, so a crashed
// session frees its number without anyone cleaning up.
#pragma once

#include <string>

namespace network {

inline constexpr const char* kConnectionFolder = ".connections";

struct HeldConnection {
  int number = 0;   // 0 when nothing is held
  int lockFd = -1;  // close-on-exec: the commands a session starts never keep its number alive
};

struct ConnectionTaken {
  HeldConnection held;  // number 0 on failure
  std::string error;    // one line, empty on success
};

ConnectionTaken takeConnectionNumber(const std::string& menuRoot);
void releaseConnectionNumber(HeldConnection& held);

}  // namespace network
