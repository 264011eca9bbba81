// One end of the menu store's stream, as its clients speak it: a request sent whole, its reply
// read whole, however many frames either takes.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/store_protocol.h"

namespace corridor {

// The longest a reply may take: above the store's own wait for another connection's hold on the
// user list, so that only a helper that has stopped answering runs into it.
inline constexpr int kStoreReplyWaitMs = 20'000;
// A reply later than this is slow: long enough for a person to see the screen wait.
inline constexpr int kSlowReplyMs = 50;

// One end of the store's stream: a request sent whole, its reply read whole. Any fault of the
// stream (the helper gone, a frame that cannot be read, a reply that does not come) ends its use
// for good: a reply that came late would be taken for the answer to the next request.
// Requests the caller knows it will make can be sent ahead (`sendAhead`): the helper answers them
// while the caller does other work, and the same requests asked next, in the same order, take
// those answers. The first other request drops what is left of them, answers and all, so that
// nothing answered before it is taken for what came after it.
class StoreChannel {
 public:
  explicit StoreChannel(int fd) : fd_(fd) {
    // A run killed while it waited for a reply leaves that reply in the stream, which outlives it.
    char buf[4096];
    while (::recv(fd_, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
  }
  // Answers sent ahead and never asked for are taken off the stream, which the next run inherits.
  ~StoreChannel() {
    dropAhead();
    if (fd_ >= 0) ::close(fd_);
  }
  StoreChannel(const StoreChannel&) = delete;
  StoreChannel& operator=(const StoreChannel&) = delete;

  bool broken() const { return broken_; }

  // The reply; nullopt when there is none to be had.
  std::optional<store::Message> call(const store::Message& request) {
    if (broken_) return std::nullopt;
    auto frame = store::encodeMessage(request);
    if (!frame) return std::nullopt;  // too large to send; the stream is still sound
    if (!ahead_.empty() && ahead_.front() == *frame) {
      ahead_.erase(ahead_.begin());
      return receive();
    }
    if (!dropAhead()) return std::nullopt;
    if (!sendAll(*frame)) return breakOff();
    return receive();
  }

  // Sends `request` now; its reply waits for a call of the same request.
  void sendAhead(const store::Message& request) {
    if (broken_) return;
    auto frame = store::encodeMessage(request);
    if (!frame) return;
    if (!sendAll(*frame)) {
      breakOff();
      return;
    }
    ahead_.push_back(std::move(*frame));
  }

  // Called before waiting on for a reply that is slow in coming (see kSlowReplyMs), at most once a
  // reply: the program shows its screen then, so that a wait shows what it waits on.
  void onSlowReply(std::function<void()> called) { slowReply_ = std::move(called); }

  // StoreFiles' note of the user list's lock while this connection holds it, and the list as it
  // was read under it. Each hold has a number of its own, so that a lock object of an earlier hold lets go of nothing.
  bool listHeld = false;
  unsigned hold = 0;
  std::string heldList;

 private:
  // The replies to the requests sent ahead, read and thrown away.
  bool dropAhead() {
    for (; !ahead_.empty(); ahead_.erase(ahead_.begin()))
      if (broken_ || !receive()) return false;
    return true;
  }
  // The next reply on the stream.
  std::optional<store::Message> receive() {
    store::Message reply;
    bool toldSlow = false;
    for (;;) {
      store::FrameStatus status = store::takeMessage(in_, assembly_, reply);
      if (status == store::FrameStatus::Complete) return reply;
      if (status == store::FrameStatus::Malformed || !awaitReply(toldSlow)) return breakOff();
      char buf[65536];
      ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (n <= 0) return breakOff();
      in_.append(buf, static_cast<std::size_t>(n));
    }
  }

  std::optional<store::Message> breakOff() {
    broken_ = true;
    return std::nullopt;
  }
  // The descriptor is shared with cordo, so it stays blocking: each call says it must not wait.
  bool sendAll(std::string_view data) {
    while (!data.empty()) {
      ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!await(POLLOUT)) return false;
        continue;
      }
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // `toldSlow`: the slow reply was told of already; a reply that comes in pieces tells it once.
  bool awaitReply(bool& toldSlow) {
    if (slowReply_ && !toldSlow) {
      pollfd p{fd_, POLLIN, 0};
      int ready;
      while ((ready = ::poll(&p, 1, kSlowReplyMs)) < 0 && errno == EINTR) {
      }
      if (ready == 0) {
        toldSlow = true;
        slowReply_();
      }
    }
    return await(POLLIN);
  }
  bool await(short events) {
    for (;;) {
      pollfd p{fd_, events, 0};
      int ready = ::poll(&p, 1, kStoreReplyWaitMs);
      if (ready < 0 && errno == EINTR) continue;
      return ready > 0 && (p.revents & (events | POLLHUP));
    }
  }

  int fd_;
  bool broken_ = false;
  std::string in_;
  store::MessageAssembly assembly_;
  std::vector<std::string> ahead_;  // the requests sent ahead whose replies are still to be taken, as sent
  std::function<void()> slowReply_;
};

}  // namespace corridor
