// Starting the store's helper and greeting it.
#include "cordo/store_link.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "common/soon.h"
#include "common/store_protocol.h"
#include "cordo/child_process.h"

namespace cordo {

namespace store = corridor::store;

namespace {

constexpr int kStoreFd = 3;
// The helper records the login before it answers; on a slow shared disk that may take a while, but
// a helper that never answers must not hold the login forever.
constexpr int kHelloWaitMs = 30000;

[[noreturn]] void failInHelper(const char* what) {
  const char* reason = std::strerror(errno);
  for (const char* part : {"corridor-store: ", what, ": ", reason, "\n"})
    if (write(2, part, std::strlen(part)) < 0) break;
  _exit(127);
}

// In the child, between vfork and exec: only async-signal-safe calls, and nothing of cordo's
// memory changed.
[[noreturn]] void execHelper(char* const argv[], char* const envp[], int socketFd, int errorFd) {
  setsid();
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  int null = open("/dev/null", O_RDWR);
  if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(errorFd, 2) < 0) failInHelper("descriptors");
  if (socketFd == kStoreFd) {
    if (fcntl(socketFd, F_SETFD, 0) < 0) failInHelper("descriptors");
  } else if (dup2(socketFd, kStoreFd) < 0) {
    failInHelper("descriptors");
  }
  if (close_range(kStoreFd + 1, ~0u, 0) != 0)
    for (int fd = kStoreFd + 1; fd < 65536; ++fd) close(fd);
  execve(argv[0], argv, envp);
  failInHelper("cannot start");
}

bool sendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

enum class Answer { Reply, Ended, Silent, Garbled };

Answer awaitReply(int fd, store::Message& reply) {
  std::string buffer;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHelloWaitMs);
  // The helper answers as soon as it has started; the login waits on nothing else.
  corridor::readableSoon(fd, corridor::kSoonStarted);
  for (;;) {
    switch (store::takeFrame(buffer, reply)) {
      case store::FrameStatus::Complete: return Answer::Reply;
      case store::FrameStatus::Malformed: return Answer::Garbled;
      case store::FrameStatus::NeedMore: break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Answer::Silent;
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return Answer::Silent;
    char chunk[4096];
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Answer::Ended;
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

// What the helper wrote on its error pipe, line by line. Waits for the end of the pipe only when
// the helper is on its way out.
std::vector<std::string> helperLines(int fd, bool untilEnd) {
  if (!untilEnd) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string text;
  char chunk[4096];
  while (text.size() < 65536) {
    if (untilEnd) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) break;
    }
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::optional<int> connectionNumber(const std::string& text) {
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  int n = std::stoi(text);
  if (n < 1 || n > 250) return std::nullopt;
  return n;
}

// Why a reply is no welcome; empty when it is one.
std::string refusalOf(const store::Message& reply) {
  if (auto kind = store::errorKindOf(reply)) {
    if (*kind == store::ErrorKind::AccessDenied)
      return "the menu store refused this login (its name cannot be a menu name, or that name is another "
             "account's)";
    if (*kind == store::ErrorKind::Busy)
      return "the menu store could not take this login: its user list stayed locked by another session";
    return "the menu store could not take this login";
  }
  if (reply.code != static_cast<std::uint8_t>(store::Reply::Ok) || reply.fields.size() != 2 ||
      !store::isPlainBaseName(reply.fields[0]) || !connectionNumber(reply.fields[1]))
    return "the menu store's helper gave an answer that makes no sense";
  return "";
}

}  // namespace

StoreLinkStarting openStoreLink() {
  StoreLinkStarting out;
  int sv[2], errors[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    out.error = std::string("cannot make a socket for the menu store: ") + std::strerror(errno);
    return out;
  }
  if (pipe2(errors, O_CLOEXEC) != 0) {
    out.error = std::string("cannot make a pipe for the menu store: ") + std::strerror(errno);
    close(sv[0]);
    close(sv[1]);
    return out;
  }
  out.socketFd = sv[0];
  out.helperSocketFd = sv[1];
  out.errorsFd = errors[0];
  out.helperErrorsFd = errors[1];
  return out;
}

void startStoreHelper(StoreLinkStarting& starting, const std::vector<std::string>& command) {
  if (!starting.error.empty()) return;
  starting.program = command[0];
  // Everything the child needs is built before the fork.
  std::vector<std::string> args = command;
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string path = "PATH=/usr/bin:/bin";
  envp = {path.data(), nullptr};

  // The child only sets up descriptors and execs, so it borrows cordo's memory rather than copy
  // the page tables of a process that has the menu's libraries mapped.
  pid_t pid = vfork();
  if (pid == 0) execHelper(argv.data(), envp.data(), starting.helperSocketFd, starting.helperErrorsFd);
  int forkError = errno;
  close(std::exchange(starting.helperSocketFd, -1));
  close(std::exchange(starting.helperErrorsFd, -1));
  if (pid < 0) {
    close(std::exchange(starting.socketFd, -1));
    close(std::exchange(starting.errorsFd, -1));
    starting.error = "cannot start " + command[0] + ": " + std::strerror(forkError);
    return;
  }
  // A helper that answered and ended at once has closed its end before our Hello went: what it
  // answered is still there to read.
  sendAll(starting.socketFd, *store::encodeFrame(store::request(store::Op::Hello)));
  starting.helperPid = pid;
}

StoreLinkStarting beginStoreLink(const std::vector<std::string>& command) {
  StoreLinkStarting out = openStoreLink();
  startStoreHelper(out, command);
  return out;
}

StoreLinkStarted finishStoreLink(const StoreLinkStarting& starting) {
  StoreLinkStarted out;
  if (!starting.error.empty()) {
    out.error = starting.error;
    return out;
  }
  const int socketFd = starting.socketFd, errorsFd = starting.errorsFd;
  const pid_t pid = starting.helperPid;
  const std::string& program = starting.program;
  store::Message reply;
  Answer answer = awaitReply(socketFd, reply);
  std::string refusal;
  switch (answer) {
    case Answer::Reply: refusal = refusalOf(reply); break;
    case Answer::Ended: refusal = "the menu store's helper " + program + " ended before it answered"; break;
    case Answer::Silent: refusal = "the menu store's helper " + program + " did not answer"; break;
    case Answer::Garbled: refusal = "the menu store's helper gave an answer that makes no sense"; break;
  }
  if (refusal.empty()) {
    out.notes = helperLines(errorsFd, false);
    close(errorsFd);
    out.link = StoreLink{socketFd, pid, reply.fields[0], *connectionNumber(reply.fields[1])};
    return out;
  }

  close(socketFd);
  if (answer != Answer::Ended) kill(pid, SIGKILL);
  std::vector<std::string> said = helperLines(errorsFd, true);
  close(errorsFd);
  int status = waitChild(pid);
  // Short of a refusal in the protocol, the helper's own last word says best why it would not
  // serve; else how it ended.
  if (answer != Answer::Reply) {
    if (!said.empty()) refusal += ": " + said.back();
    else if (answer == Answer::Ended) refusal += " (it " + describeEnding(status) + ")";
  }
  out.error = refusal;
  return out;
}

StoreLinkStarted startStoreLink(const std::vector<std::string>& command) {
  return finishStoreLink(beginStoreLink(command));
}

std::optional<std::string> storeHelperEnding(const StoreLink& link) {
  int status = 0;
  if (waitpid(link.helperPid, &status, WNOHANG) != link.helperPid) return std::nullopt;
  return describeEnding(status);
}

}  // namespace cordo
