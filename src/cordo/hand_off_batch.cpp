// Finding, checking and reading the hand-off batch.
#include "cordo/hand_off_batch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "common/ascii.h"
#include "common/code_page_437.h"

namespace cordo {

namespace {

constexpr const char* kBatchName = "choice.bat";

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// choice.bat in any case, as DOS found it; the name as written wins when several differ in case.
std::optional<std::string> findBatchName(int dirFd) {
  int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return std::nullopt;
  DIR* dir = fdopendir(listFd);
  if (!dir) {
    close(listFd);
    return std::nullopt;
  }
  std::optional<std::string> found;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (!corridor::equalsIgnoringAsciiCase(name, kBatchName)) continue;
    if (name == kBatchName) {
      found = name;
      break;
    }
    if (!found || name < *found) found = name;
  }
  closedir(dir);
  return found;
}

HandOffBatch refused(std::string why) { return {HandOff::Refused, "", "", std::move(why)}; }

}  // namespace

HandOffBatch takeHandOffBatch(const SessionFolder& session, const std::string& reported) {
  std::error_code ec;
  std::string where = std::filesystem::canonical(reported, ec).string();
  if (ec) return {};  // the folder is gone, and with it any batch
  Fd dir{open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd < 0) return {};
  // Anywhere else, someone other than the user may have written the batch, or may change it.
  if (!isSessionPlace(session, dir.fd))
    return refused("the menu ended in " + where + ", outside the session folder " + session.path +
                   "; its batch was not run");

  // O_NONBLOCK: a FIFO put in its place must not hold the session up before it is refused.
  auto openBatch = [&](const std::string& name) {
    return openat(dir.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  };
  // The name as the menu writes it wins over the others, so the folder is looked through only
  // when it is not there.
  std::string name = kBatchName;
  Fd batch{openBatch(name)};
  if (batch.fd < 0 && errno == ENOENT) {
    const std::optional<std::string> other = findBatchName(dir.fd);
    if (!other) return {};
    name = *other;
    batch.fd = openBatch(name);
    if (batch.fd < 0 && errno == ENOENT) return {};
  }
  const std::string path = where + "/" + name;
  if (batch.fd < 0 && errno == ELOOP) return refused(path + " is a link; it was not run");
  struct stat st;
  if (batch.fd < 0 || fstat(batch.fd, &st) != 0)
    return refused("cannot read " + path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return refused(path + " is not a plain file; it was not run");
  if (st.st_uid != getuid() || (st.st_mode & 022)) return refused(path + " is not the user's own; it was not run");

  HandOffBatch run{HandOff::Run, where, "", ""};
  char chunk[65536];
  for (;;) {
    ssize_t n = read(batch.fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refused("cannot read " + path + ": " + std::strerror(errno));
    if (n == 0) break;
    run.text.append(chunk, static_cast<size_t>(n));
  }
  // The menu writes the batch in code page 437, as its menu files; the shell and the file names
  // of Linux take UTF-8.
  run.text = corridor::cp437ToUtf8(run.text);
  return run;
}

}  // namespace cordo
