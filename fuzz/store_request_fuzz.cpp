// The fuzz input as the bytes a client sends the store: cut into frames and every request handled
// over a scratch root, as the helper does. Whatever comes, the helper answers with a frame it can
// send and never writes outside its root.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/store_protocol.h"
#include "network/store_server.h"

using namespace corridor::store;

namespace {

int scratchRoot() {
  static int fd = [] {
    char pattern[] = "/tmp/store-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) __builtin_trap();
    return open(pattern, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }();
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  network::StoreSession s;
  s.rootFd = scratchRoot();
  s.uid = getuid();
  s.connection = 1;
  // The first byte picks the caller: a user of the guarded store, an administrator, the open store.
  std::uint8_t who = size ? data[0] : 0;
  s.caller = {"FUZZ", (who & 1) != 0};
  s.policy = (who & 2) ? network::StorePolicyKind::Open : network::StorePolicyKind::Guarded;
  std::string buffer(reinterpret_cast<const char*>(data) + (size ? 1 : 0), size ? size - 1 : 0);
  Message request;
  MessageAssembly assembly;
  while (takeMessage(buffer, assembly, request) == FrameStatus::Complete) {
    Message reply = network::handleRequest(s, request);
    if (reply.code == static_cast<std::uint8_t>(Reply::Error) && !errorKindOf(reply)) __builtin_trap();
    auto frame = encodeMessage(reply);
    if (!frame) __builtin_trap();
    std::string back = *frame;
    Message again;
    MessageAssembly replyAssembly;
    if (takeMessage(back, replyAssembly, again) != FrameStatus::Complete || !(again == reply)) __builtin_trap();
    if (s.ended) break;
  }
  network::releaseUserListLock(s);
  return 0;
}
