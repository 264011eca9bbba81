// Starting corridor-store on one end of a socket pair, as cordo does, and talking to it, for the
// tests of the program itself.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "common/store_protocol.h"

namespace storetest {

struct Credentials {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

class StoreProcess {
 public:
  // Starts `program` with `args` (after its name) and the socket at descriptor 3, as `who` when
  // given (the test then runs as root), with `env` as its whole environment. Standard error goes to
  // `errFile` when given.
  StoreProcess(const std::string& program, const std::vector<std::string>& args,
               const std::optional<Credentials>& who = std::nullopt, const std::vector<std::string>& env = {},
               const std::string& errFile = "") {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText = env;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    int errFd = errFile.empty() ? -1 : open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = fork();
    if (pid_ == 0) {
      // Only calls safe after fork from here on.
      if (dup2(sv[1], 3) != 3) _exit(126);
      if (errFd >= 0) dup2(errFd, 2);
      if (who) {
        if (setgroups(who->groups.size(), who->groups.data()) != 0 || setgid(who->gid) != 0 || setuid(who->uid) != 0)
          _exit(125);
      }
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    if (errFd >= 0) close(errFd);
    close(sv[1]);
    fd_ = sv[0];
  }
  ~StoreProcess() {
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  StoreProcess(const StoreProcess&) = delete;
  StoreProcess& operator=(const StoreProcess&) = delete;

  bool send(const corridor::store::Message& m) {
    auto frame = corridor::store::encodeFrame(m);
    return frame && sendBytes(*frame);
  }
  bool sendBytes(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += static_cast<std::size_t>(n);
    }
    return true;
  }
  // The next reply, or nullopt at end of file or after five seconds of silence.
  std::optional<corridor::store::Message> receive() {
    corridor::store::Message m;
    for (;;) {
      if (corridor::store::takeFrame(in_, m) == corridor::store::FrameStatus::Complete) return m;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) return std::nullopt;
      char buf[65536];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      in_.append(buf, static_cast<std::size_t>(n));
    }
  }
  std::optional<corridor::store::Message> call(corridor::store::Op op, std::vector<std::string> fields = {}) {
    if (!send(corridor::store::request(op, std::move(fields)))) return std::nullopt;
    return receive();
  }
  // Closes our end and waits: the exit status, or -1 when it did not exit by itself.
  int finish() {
    close(fd_);
    fd_ = -1;
    return waitForExit();
  }
  int waitForExit() {
    int status = 0;
    for (int i = 0; i < 500; ++i) {
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10'000);
    }
    return -1;
  }
  pid_t pid() const { return pid_; }
  int fd() const { return fd_; }
  void forget() { pid_ = -1; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string in_;
};

}  // namespace storetest
