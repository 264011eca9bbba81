// DosFiles on the Linux file system.
#include "host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "common/ascii.h"
#include "common/dos_fields.h"
#include "common/line_search.h"

namespace corridor {

namespace {

FileError errorOf(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return FileError::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return FileError::AccessDenied;
    case EEXIST:
    case ENOTEMPTY:
      return FileError::Exists;
    default:
      return FileError::Other;
  }
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir == "/") return "/" + std::string(name);
  return dir + "/" + std::string(name);
}

// The entry of `dir` named `name`: exactly, else ignoring case, else as spelled.
std::string resolveEntry(const std::string& dir, std::string_view name) {
  std::string exact = join(dir, name);
  if (exists(exact)) return exact;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d) {
    while (dirent* e = ::readdir(d)) {
      if (equalsIgnoringAsciiCase(e->d_name, name)) {
        std::string found = join(dir, e->d_name);
        ::closedir(d);
        return found;
      }
    }
    ::closedir(d);
  }
  return exact;
}

void splitLast(const std::string& path, std::string& dir, std::string& leaf) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir.clear();
    leaf = path;
  } else {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    leaf = path.substr(slash + 1);
  }
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// This host's name as it may stand in a file name: a temporary names its writer by host and pid,
// so that on a menu root shared by several hosts only this host's dead writers are swept.
const std::string& hostTag() {
  static const std::string tag = [] {
    char name[256] = {};
    std::string t;
    if (::gethostname(name, sizeof name - 1) == 0)
      for (const char* c = name; *c && t.size() < 64; ++c)
        if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '-')
          t.push_back(*c);
    return t.empty() ? std::string("host") : t;
  }();
  return tag;
}

// The temporary of `leaf` written by process `pid` of this host: ".LEAF.tmp-HOST-PID".
std::string temporaryPrefix(std::string_view leaf) { return "." + std::string(leaf) + ".tmp-" + hostTag() + "-"; }

// A writer's pid from the tail of a temporary's name; 0 when the tail is not one.
pid_t writerPid(std::string_view digits) {
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return 0;
  long pid = 0;
  for (char c : digits) pid = pid * 10 + (c - '0');
  return static_cast<pid_t>(pid);
}

// Whether `tail` is the six random characters of a temporary as earlier versions named them.
bool isOldTemporaryTail(std::string_view tail) {
  if (tail.size() != 6) return false;
  for (char c : tail)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// A temporary of an earlier version is that old at least before it is taken for a dead writer's:
// its name does not say who wrote it.
constexpr time_t OldTemporaryAgeSeconds = 600;

// Whether the entry `name` of `dir` is a temporary of `leaf` that a writer killed before its
// rename left behind: one of this host whose process is gone (or is this one, which writes one
// file at a time), or a long-untouched one of the random names earlier versions used.
bool isDeadTemporary(const std::string& dir, std::string_view name, std::string_view leaf, time_t now) {
  const std::string prefix = temporaryPrefix(leaf);
  const std::string oldPrefix = "." + std::string(leaf) + ".";
  if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) {
    pid_t pid = writerPid(name.substr(prefix.size()));
    return pid > 0 && (pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH));
  }
  if (name.size() != oldPrefix.size() + 6 || name.substr(0, oldPrefix.size()) != oldPrefix ||
      !isOldTemporaryTail(name.substr(oldPrefix.size())))
    return false;
  struct stat st;
  return ::lstat(join(dir, name).c_str(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > OldTemporaryAgeSeconds;
}

// Removes the temporaries of `leaf` in `dir` that writers killed before their rename left behind.
void sweepTemporaries(const std::string& dir, std::string_view leaf) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  const time_t now = ::time(nullptr);
  while (dirent* e = ::readdir(d))
    if (isDeadTemporary(dir, e->d_name, leaf, now)) ::unlink(join(dir, e->d_name).c_str());
  ::closedir(d);
}

// The entry of `dir` a file named `name` is written to (exactly, else ignoring case, else as
// spelled), with the dead temporaries of it swept: one look through the folder for both.
std::string resolveForWriting(const std::string& dir, std::string_view name) {
  const bool exact = exists(join(dir, name));
  std::string leaf(name);
  std::vector<std::string> hidden;  // where the temporaries are among
  if (DIR* d = ::opendir(dir.empty() ? "." : dir.c_str())) {
    bool found = exact;
    while (dirent* e = ::readdir(d)) {
      if (!found && equalsIgnoringAsciiCase(e->d_name, name)) {
        leaf = e->d_name;
        found = true;
      }
      if (e->d_name[0] == '.') hidden.emplace_back(e->d_name);
    }
    ::closedir(d);
  }
  const time_t now = ::time(nullptr);
  for (const std::string& n : hidden)
    if (isDeadTemporary(dir, n, leaf, now)) ::unlink(join(dir, n).c_str());
  return join(dir, leaf);
}

// How a file is replaced, beyond atomically.
struct Replacing {
  bool ownerOnly = false;
  bool swept = false;    // the dead temporaries of the file are gone already
  bool durable = true;   // flushed to the disk, the folder too, before the replace counts as done
};

// Writes `data` to a temporary file beside `path` and renames it over `path`. 0, or the errno of
// the failure; the old file is then untouched and no temporary is left.
int replaceFile(const std::string& path, std::string_view data, Replacing how = {}) {
  std::string dir, leaf;
  splitLast(path, dir, leaf);
  if (!how.swept) sweepTemporaries(dir, leaf);
  const bool ownerOnly = how.ownerOnly;
  const std::string tmp = join(dir, temporaryPrefix(leaf) + std::to_string(::getpid()));
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  struct stat old;
  mode_t mode;
  if (ownerOnly) {
    mode = 0600;
  } else if (::stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  int err = 0;
  if (!writeAll(fd, data) || (how.durable && ::fsync(fd) != 0)) err = errno ? errno : EIO;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(tmp.c_str());
    return err;
  }
  if (!how.durable) return 0;
  // The rename is there after a power loss only once the folder is on the disk too.
  const int folder = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return 0;
}

// The whole file, however large: a file that cannot be read to its end is not read at all, never
// taken for a shorter one. 0 or the errno of the failure (EISDIR, EINVAL for what is no file).
// A regular file opened for reading, its size in `size`; -1 with errno set when it is none.
int openRegularFile(const std::string& path, off_t& size) {
  // Not waiting at the open: a pipe in a file's place would hold the program there for ever.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = err;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size = st.st_size;
  return fd;
}

int readWhole(const std::string& path, std::string& out) {
  off_t size = 0;
  int fd = openRegularFile(path, size);
  if (fd < 0) return errno;
  out.clear();
  out.reserve(static_cast<std::size_t>(size));
  char buf[65536];
  int err = 0;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (err) out.clear();
  return err;
}

// The lock lasts as long as the descriptor is open.
struct LockedFile final : DosFiles::Lock::Handle {
  explicit LockedFile(int fd) : fd(fd) {}
  ~LockedFile() override { ::close(fd); }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  int fd;
};

}  // namespace

struct HostFiles::OpenFile {
  FileBuffer buffer;
  std::string path;  // host path
  Replacing replacing;
};

HostFiles::HostFiles() = default;

bool HostFiles::failWith(int err) {
  error_ = errorOf(err);
  errno_ = err;
  return false;
}

std::string HostFiles::lastErrorText() const {
  return errno_ != 0 ? std::string(std::strerror(errno_)) : DosFiles::lastErrorText();
}
// A file still being written lands under its name, as it would at a close.
HostFiles::~HostFiles() { closeAll(); }

std::string HostFiles::hostPath(std::string_view name) const {
  std::string path;
  std::size_t i = 0;
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) {
    path = "/";
    i = 1;
  }
  while (i <= name.size()) {
    std::size_t j = name.find_first_of("\\/", i);
    if (j == std::string_view::npos) j = name.size();
    std::string_view part = name.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    path = part == ".." ? join(path, "..") : resolveEntry(path, part);
  }
  return path.empty() ? "." : path;
}

bool HostFiles::openForReading(std::string_view name) {
  closeAll();
  const std::string path = hostPath(name);
  std::string data;
  if (int err = readWhole(path, data)) return failWith(err);
  file_ = std::make_unique<OpenFile>(OpenFile{FileBuffer::forReading(std::move(data)), path, {}});
  error_ = FileError::None;
  return true;
}

DosFiles::LineSearch HostFiles::findLine(std::string_view name, std::string_view line) {
  closeAll();
  off_t size = 0;
  const int fd = openRegularFile(hostPath(name), size);
  bool found = false;
  const int err = fd < 0 ? errno : findLineInFile(fd, line, found);
  if (fd >= 0) ::close(fd);
  if (err) {
    failWith(err);
    return LineSearch::Failed;
  }
  error_ = FileError::None;
  return found ? LineSearch::Found : LineSearch::Absent;
}

// The host path of a file about to be written, and whether its dead temporaries are swept.
std::string HostFiles::writingPath(std::string_view name, bool& swept) const {
  const std::size_t sep = name.find_last_of("\\/");
  const std::string_view last = sep == std::string_view::npos ? name : name.substr(sep + 1);
  swept = !(last.empty() || last == "." || last == "..");
  if (!swept) return hostPath(name);
  return resolveForWriting(sep == std::string_view::npos ? std::string() : hostPath(name.substr(0, sep + 1)), last);
}

void HostFiles::setSessionFolder(const std::string& folder) {
  sessionFolder_ = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

bool HostFiles::openForWriting(std::string_view name, Sharing sharing) {
  closeAll();
  auto f = std::make_unique<OpenFile>(OpenFile{FileBuffer::forWriting(), {}, {}});
  f->path = writingPath(name, f->replacing.swept);
  f->replacing.ownerOnly = sharing == Sharing::OwnerOnly;
  f->replacing.durable = !inSessionFolder(f->path);
  // Find out now whether the file can be made here, as opening it on DOS would.
  std::string dir, leaf;
  splitLast(f->path, dir, leaf);
  if (::access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) != 0) return failWith(errno);
  struct stat st;
  if (::stat(f->path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fail(FileError::AccessDenied);
  file_ = std::move(f);
  error_ = FileError::None;
  return true;
}

bool HostFiles::closeAll() {
  if (!file_) return true;
  std::unique_ptr<OpenFile> f = std::move(file_);
  if (!f->buffer.writing()) return true;
  if (int err = replaceFile(f->path, f->buffer.data(), f->replacing)) return failWith(err);
  return true;
}

// Whether the host path `path` names a file of the session folder. A relative path is taken from
// the current directory, where the menu program keeps the connection folder's files.
bool HostFiles::inSessionFolder(const std::string& path) const {
  if (sessionFolder_.empty()) return false;
  std::string full = path;
  if (full.empty() || full[0] != '/') {
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return false;
    full = join(cwd, full);
  }
  return full.size() > sessionFolder_.size() && full.compare(0, sessionFolder_.size(), sessionFolder_) == 0 &&
         full.find("/../", sessionFolder_.size() - 1) == std::string::npos;
}

FileError FileBuffer::readLine(std::string& line) {
  if (writing_) return FileError::Other;
  const std::string& d = data_;
  if (pos_ >= d.size()) return FileError::EndOfFile;
  std::size_t end = d.find('\n', pos_);
  std::size_t next = end == std::string::npos ? d.size() : end + 1;
  if (end == std::string::npos) end = d.size();
  std::size_t stop = end;
  if (stop > pos_ && d[stop - 1] == '\r') --stop;
  line.assign(d, pos_, stop - pos_);
  pos_ = next;
  return FileError::None;
}

FileError FileBuffer::readField(std::string& field) {
  if (writing_) return FileError::Other;
  const std::optional<std::string_view> taken = takeDosField(data_, pos_);
  if (!taken) return FileError::EndOfFile;
  field.assign(*taken);
  return FileError::None;
}

FileError FileBuffer::readNumber(int& value) {
  if (writing_) return FileError::Other;
  const std::string& d = data_;
  std::size_t p = pos_;
  while (p < d.size() && (d[p] == ' ' || d[p] == '\r' || d[p] == '\n' || d[p] == '\t')) ++p;
  if (p >= d.size()) {
    pos_ = p;
    return FileError::EndOfFile;
  }
  std::size_t start = p;
  while (p < d.size() && d[p] != ' ' && d[p] != ',' && d[p] != '\r' && d[p] != '\n') ++p;
  std::string token(d, start, p - start);
  if (p < d.size() && d[p] == ',') ++p;
  pos_ = p;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(token.c_str(), &end);
  if (end == token.c_str() || !std::isfinite(v)) return FileError::Other;
  v = std::nearbyint(v);  // halves to even, the default rounding mode
  if (v > std::numeric_limits<int>::max()) v = std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) v = std::numeric_limits<int>::min();
  value = static_cast<int>(v);
  return FileError::None;
}

FileError FileBuffer::writeText(std::string_view text) {
  if (!writing_) return FileError::Other;
  data_.append(text);
  return FileError::None;
}

FileError FileBuffer::writeLine(std::string_view text) {
  if (!writing_) return FileError::Other;
  data_.append(text);
  data_.append("\r\n");
  return FileError::None;
}

FileError FileBuffer::writeNumber(int n) {
  std::string s = n < 0 ? "-" + std::to_string(-static_cast<long long>(n)) : " " + std::to_string(n);
  return writeLine(s + " ");
}

bool HostFiles::readLine(std::string& line) { return result(file_ ? file_->buffer.readLine(line) : FileError::Other); }
bool HostFiles::readField(std::string& field) {
  return result(file_ ? file_->buffer.readField(field) : FileError::Other);
}
bool HostFiles::readNumber(int& value) { return result(file_ ? file_->buffer.readNumber(value) : FileError::Other); }
bool HostFiles::atEndOfFile() const { return !file_ || file_->buffer.atEnd(); }

bool HostFiles::writeFileText(std::string_view text) {
  return result(file_ ? file_->buffer.writeText(text) : FileError::Other);
}
bool HostFiles::writeFileLine(std::string_view text) {
  return result(file_ ? file_->buffer.writeLine(text) : FileError::Other);
}
bool HostFiles::writeFileNumber(int n) { return result(file_ ? file_->buffer.writeNumber(n) : FileError::Other); }

// The host directory of a pattern's directory part, and its last part.
std::string HostFiles::patternDirectory(std::string_view pattern, std::string& leaf) const {
  std::string p(pattern);
  for (char& c : p)
    if (c == '\\') c = '/';
  std::string dirPart;
  splitLast(p, dirPart, leaf);
  return dirPart.empty() ? "." : hostPath(dirPart);
}

std::vector<std::string> HostFiles::listFiles(std::string_view pattern) {
  std::string leaf;
  std::string dir = patternDirectory(pattern, leaf);
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.' && leaf.size() && leaf[0] != '.') continue;  // our own hidden files
    if (!matchesDosPattern(leaf, e->d_name)) continue;
    std::string full = dir + "/" + e->d_name;
    struct stat st;
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.emplace_back(e->d_name);
  }
  ::closedir(d);
  return names;
}

bool HostFiles::deleteFiles(std::string_view pattern) {
  // A plain name needs no look through the directory, which in the menu root holds every user's files.
  if (pattern.find_first_of("?*") == std::string_view::npos) {
    std::string path = hostPath(pattern);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail(FileError::NotFound);
    if (::unlink(path.c_str()) != 0) return failWith(errno);
    return true;
  }
  std::string leaf;
  std::string dir = patternDirectory(pattern, leaf);
  auto names = listFiles(pattern);
  if (names.empty()) return fail(FileError::NotFound);
  bool all = true;
  for (const auto& n : names)
    if (::unlink((dir + "/" + n).c_str()) != 0) all = false;
  return all ? true : failWith(errno);
}

bool HostFiles::renameFile(std::string_view from, std::string_view to) {
  std::string src = hostPath(from), dst = hostPath(to);
  if (!exists(src)) return fail(FileError::NotFound);
  if (exists(dst)) return fail(FileError::Exists);
  // Never over a file that appeared since the look: another workstation may have made it.
  if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) != 0) return failWith(errno);
  return true;
}

bool HostFiles::copyFile(std::string_view from, std::string_view to) {
  std::string data;
  if (int err = readWhole(hostPath(from), data)) return failWith(err);
  if (int err = replaceFile(hostPath(to), data)) return failWith(err);
  return true;
}

bool HostFiles::fileExists(std::string_view name) { return exists(hostPath(name)); }

bool HostFiles::makeDirectory(std::string_view path) {
  const std::string dir = hostPath(path);
  if (::mkdir(dir.c_str(), 0777) != 0) return failWith(errno);
  // Sticky, as /tmp is: the group's members share the folder but cannot remove or replace each
  // other's files in it.
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) ::chmod(dir.c_str(), (st.st_mode & 07777) | S_ISVTX);
  return true;
}

bool HostFiles::changeDirectory(std::string_view path) {
  if (::chdir(hostPath(path).c_str()) != 0) return failWith(errno);
  return true;
}

std::string HostFiles::currentDirectory() const {
  char buf[4096];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

DosFiles::Lock HostFiles::lockExclusive(std::string_view name) {
  int fd = ::open(hostPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return Lock{};
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd);
      return Lock{};
    }
  }
  return Lock{std::make_unique<LockedFile>(fd)};
}

}  // namespace corridor
