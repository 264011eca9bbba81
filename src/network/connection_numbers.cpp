// Taking and giving back a connection number through flock on ROOT/.connections/N.
#include "network/connection_numbers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "network/network_identity.h"

namespace network {

namespace {

// An existing lock file made by another member of the group may not be writable by us; a lock
// needs only an open descriptor, so reading rights are enough.
int openLockFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0664);
  if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  return fd;
}

}  // namespace

ConnectionTaken takeConnectionNumber(const std::string& menuRoot) {
  std::string folder = menuRoot + "/" + kConnectionFolder;
  // Setgid like the menu root, so every workstation's lock files stay in the menu group.
  if (mkdir(folder.c_str(), 02775) != 0 && errno != EEXIST)
    return {{}, "cannot create " + folder + ": " + std::strerror(errno)};
  std::string lastError;
  for (int n = kLowestConnection; n <= kHighestConnection; ++n) {
    std::string path = folder + "/" + std::to_string(n);
    int fd = openLockFile(path);
    if (fd < 0) {
      lastError = path + ": " + std::strerror(errno);
      continue;
    }
    int rc;
    do rc = flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) return {{n, fd}, ""};
    if (errno != EWOULDBLOCK) lastError = path + ": " + std::strerror(errno);
    close(fd);
  }
  std::string error = "no free connection number (all " + std::to_string(kHighestConnection) + " in use)";
  if (!lastError.empty()) error += "; last failure: " + lastError;
  return {{}, error};
}

void releaseConnectionNumber(HeldConnection& held) {
  if (held.lockFd >= 0) close(held.lockFd);
  held = {};
}

}  // namespace network
