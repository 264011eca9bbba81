// The menu forked ahead: it waits on a pipe of its own, and a byte there lets it run.
#include "cordo/menu_standby.h"

#include <fcntl.h>
#include <signal.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "common/soon.h"

#include "cordo/child_process.h"

namespace cordo {

namespace {

constexpr char kGo = 'g';
constexpr char kWake = 'w';

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// In the waiting child: the word to run, or the end of cordo. Woken ahead of it, the child looks
// for it without sleeping for a while, then sleeps until it comes.
bool awaitGo(int fd) {
  for (;;) {
    char c = 0;
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) return false;
    if (c == kGo) return true;
    if (c == kWake) corridor::readableSoon(fd, corridor::kSoon);
  }
}

// The pages the menu will use, made its own now rather than one fault at a time once it runs. A
// fork copies none of the page tables of file mappings nobody wrote to (the programs' code and
// constants), and shares every written page with cordo until one of the two writes it again:
// the first are mapped here, the second copied.
void makePagesOwn() {
  FILE* maps = std::fopen("/proc/self/maps", "re");
  if (!maps) return;
  char line[512];
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long start = 0, end = 0;
    char perms[5] = {};
    int pathAt = 0;
    if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &start, &end, perms, &pathAt) != 3) continue;
    // The kernel's own pages ([vvar], [vdso], [vsyscall]) are there already.
    if (std::strncmp(line + pathAt, "[v", 2) == 0 || perms[0] != 'r' || perms[3] != 'p') continue;
    madvise(reinterpret_cast<void*>(start), end - start, perms[1] == 'w' ? MADV_POPULATE_WRITE : MADV_POPULATE_READ);
  }
  std::fclose(maps);
}

// The heap the menu grows into, taken now: what it allocates once it runs (curses' windows, its
// screens, the saver's frame) would otherwise come as fresh pages, each faulted in on first use.
// Blocks below twice this size then come from the heap rather than mappings of their own, and the
// heap keeps what is freed.
constexpr std::size_t kMenuHeap = 1 << 20;

void takeMenuHeap() {
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * kMenuHeap));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(4 * kMenuHeap));
  void* room = std::malloc(kMenuHeap);
  if (!room) return;
  const long page = sysconf(_SC_PAGESIZE);
  const auto start = (reinterpret_cast<std::uintptr_t>(room) + page - 1) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(room) + kMenuHeap) / page * page;
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
  std::free(room);
}

// cordo runs little of its program itself, yet every page it runs maps the pages around it; the
// menu forked ahead maps all it needs for itself. The page tables of the mappings nothing wrote
// (program and library code, constants) go, and the pages stay in the page cache for every
// menu: cordo maps again the few it runs next. A mapping with pages of its own (relocated or
// written) is left whole.
void letReadOnlyPagesGo() {
  FILE* maps = std::fopen("/proc/self/smaps", "re");
  if (!maps) return;
  char line[512];
  unsigned long start = 0, end = 0;
  bool candidate = false;
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long a = 0, b = 0;
    char perms[5] = {};
    int pathAt = 0;
    if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &a, &b, perms, &pathAt) == 3) {
      start = a;
      end = b;
      candidate = perms[1] != 'w' && perms[3] == 'p' && line[pathAt] == '/';
      continue;
    }
    unsigned long kb = 0;
    if (candidate && std::sscanf(line, "Anonymous: %lu kB", &kb) == 1) {
      if (kb == 0) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
      candidate = false;
    }
  }
  std::fclose(maps);
}

}  // namespace

bool MenuStandby::prepare(void (*ahead)(), const std::function<void(int reportFd)>& run) {
  dismiss();
  int report[2], go[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  if (pipe2(go, O_CLOEXEC) != 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  // As the menu forked for its turn: Ctrl-C and Ctrl-\ typed during the item never reach it.
  ChildOptions options;
  options.signalKeysIgnored = true;
  std::string error;
  const int pid = forkAhead(options, error);
  if (pid == 0) {
    close(report[0]);
    close(go[1]);
    makePagesOwn();
    takeMenuHeap();
    // The character set the menu's terminal takes from the locale, loaded once the way it will
    // ask for it; the menu's own call then finds it loaded.
    std::setlocale(LC_CTYPE, "");
    if (ahead) ahead();
    if (!awaitGo(go[0])) _exit(0);
    close(go[0]);
    run(report[1]);
    _exit(70);
  }
  close(report[1]);
  close(go[0]);
  if (pid < 0) {
    close(report[0]);
    close(go[1]);
    return false;
  }
  letReadOnlyPagesGo();
  pid_ = pid;
  goFd_ = go[1];
  reportFd_ = report[0];
  return true;
}

void MenuStandby::wake() {
  if (pid_ <= 0) return;
  while (write(goFd_, &kWake, 1) < 0 && errno == EINTR) {
  }
}

bool MenuStandby::release(int& pid, int& reportFd) {
  if (pid_ <= 0) return false;
  ssize_t n;
  while ((n = write(goFd_, &kGo, 1)) < 0 && errno == EINTR) {
  }
  if (n != 1) {
    dismiss();
    return false;
  }
  closeFd(goFd_);
  pid = std::exchange(pid_, -1);
  reportFd = std::exchange(reportFd_, -1);
  return true;
}

void MenuStandby::dismiss() {
  if (pid_ <= 0) return;
  closeFd(goFd_);
  closeFd(reportFd_);
  waitChild(std::exchange(pid_, -1));
}

}  // namespace cordo
