// Finding, making and checking the session folder.
#include "cordo/session_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace cordo {

namespace {

constexpr const char* kFolderName = "corridor";

std::string octal(mode_t mode) {
  // The mask leaves at most four octal digits, so the text fits with its end mark.
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// What keeps a folder from being private to the user; empty when nothing does.
std::string privacyFault(const struct stat& st) {
  // A link can only be seen here when the caller used lstat; fstat describes the folder already
  // opened.
  if (S_ISLNK(st.st_mode)) return "is a link";
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  if (st.st_uid != getuid()) return "is not the user's own";
  // Any right for group or others is enough: 0750 & 077 leaves 050 and is refused, while 0700
  // leaves 0.
  if (st.st_mode & 077) return "is open to others (mode " + octal(st.st_mode) + ")";
  return "";
}

// An inode number is unique only within its device, so both must agree.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string homeFolder(const EnvironmentLookup& lookup) {
  if (auto home = lookup("HOME"); home && !home->empty()) return *home;
  std::vector<char> buffer(16384);
  passwd pw, *found = nullptr;
  // A user without an entry gives success and a null found, hence both tests. The name is copied
  // into the returned string before the buffer it points into goes away.
  if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && pw.pw_dir) return pw.pw_dir;
  return "";
}

// The runtime folder is used only as its definition promises it: absolute, the user's, 0700.
std::string runtimeFolderFault(const std::string& dir) {
  // Reads the first character without a test, so the caller must not pass an empty path.
  if (dir[0] != '/') return "is not an absolute path";
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) return std::string("cannot be used: ") + std::strerror(errno);
  return privacyFault(st);
}

// Something already there counts as success, whatever it is; openSessionFolder examines it
// afterwards. made is true only when this call created the folder.
std::string makeFolder(const std::string& path, bool& made) {
  made = mkdir(path.c_str(), 0700) == 0;
  if (made || errno == EEXIST) return "";
  return "cannot create " + path + ": " + std::strerror(errno);
}

}  // namespace

SessionFolderOpened openSessionFolder(const EnvironmentLookup& lookup) {
  SessionFolderOpened out;
  std::string path;
  // A faulty runtime folder only costs a warning: path stays empty and the home folder is used
  // instead.
  if (auto runtime = lookup("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
    std::string fault = runtimeFolderFault(*runtime);
    if (fault.empty()) path = *runtime + "/" + kFolderName;
    else out.warnings.push_back("XDG_RUNTIME_DIR: " + *runtime + " " + fault + "; using ~/.cache/" + kFolderName);
  }
  bool made = false;
  if (path.empty()) {
    std::string home = homeFolder(lookup);
    if (home.empty() || home[0] != '/') {
      out.error = "no home folder to keep the session folder in";
      return out;
    }
    std::string cache = home + "/.cache";
    // mkdir makes one level at a time, so .cache has to exist before the folder inside it.
    if (out.error = makeFolder(cache, made); !out.error.empty()) return out;
    path = cache + "/" + kFolderName;
  }
  path = std::filesystem::path(path).lexically_normal().string();
  // Sets made anew, so that it speaks of the session folder from here on and no longer of .cache.
  if (out.error = makeFolder(path, made); !out.error.empty()) return out;

  struct stat named, opened;
  if (lstat(path.c_str(), &named) != 0) {
    out.error = "cannot use the session folder " + path + ": " + std::strerror(errno);
    return out;
  }
  const std::string refusal = "; it must be the user's own private folder (mode 0700)";
  if (std::string fault = privacyFault(named); !fault.empty()) {
    out.error = "the session folder " + path + " " + fault + refusal;
    return out;
  }
  // The name is looked up a second time here, so it could lead elsewhere than lstat saw. The open
  // refuses a link, and the comparison below demands the same device and inode and checks the
  // privacy again on the descriptor.
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 || fstat(fd, &opened) != 0 || !sameFile(named, opened) || !privacyFault(opened).empty()) {
    if (fd >= 0) close(fd);
    out.error = "the session folder " + path + " changed while it was checked" + refusal;
    return out;
  }
  // A umask that takes the owner's own rights away must not leave a folder the menu cannot use.
  if (made) fchmod(fd, 0700);
  // The descriptor is handed out with the path, since isSessionPlace compares against it and not
  // against the name.
  out.folder = SessionFolder{path, fd};
  return out;
}

bool isSessionPlace(const SessionFolder& folder, int dirFd) {
  struct stat place, session, parent;
  if (fstat(dirFd, &place) != 0 || fstat(folder.fd, &session) != 0) return false;
  if (!S_ISDIR(place.st_mode) || place.st_uid != getuid()) return false;
  if (sameFile(place, session)) return true;
  // Looks exactly one level up: a folder directly in the session folder passes, one nested deeper
  // does not.
  return fstatat(dirFd, "..", &parent, 0) == 0 && sameFile(parent, session);
}

}  // namespace cordo
