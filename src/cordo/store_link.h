// The login's link to the menu store: the helper corridor-store started once, on one end of a
// socket pair, and greeted with Hello. cordo keeps the other end for the whole login and hands it
// to every run of the menu program; the helper takes the connection number and holds it while the
// link lives.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cordo {

struct StoreLink {
  int socketFd = -1;   // cordo's end, close-on-exec: only the menu program is handed it
  int helperPid = -1;
  std::string owner;   // the menu name the store knows this login by
  int connection = 0;  // 1 to 250
};

struct StoreLinkStarted {
  std::optional<StoreLink> link;   // nothing when the session cannot go on
  std::vector<std::string> notes;  // what the helper said while starting, its lines as written
  std::string error;               // why there is no link, one line
};

// A helper started and greeted, its answer still to read: the first menu is forked meanwhile.
struct StoreLinkStarting {
  int socketFd = -1;
  int helperPid = -1;
  int errorsFd = -1;    // the read end of the helper's errors
  // The helper's ends of the socket and of its error pipe, until it is started with them.
  int helperSocketFd = -1;
  int helperErrorsFd = -1;
  std::string program;  // the helper's path
  std::string error;    // why it could not be started; then nothing above is set
};

// command: the helper's path and its arguments. The helper gets the socket as descriptor 3,
// /dev/null as input and output, a pipe for its errors, nothing else of cordo's descriptors, a
// bare environment, and a session of its own, so that no key typed at the terminal reaches it.
StoreLinkStarted startStoreLink(const std::vector<std::string>& command);
// The same in steps: the socket and the error pipe made (so that the first menu can be forked
// with cordo's end before the helper starts), the helper started and greeted, then its answer
// awaited. beginStoreLink takes the first two at once.
StoreLinkStarting openStoreLink();
void startStoreHelper(StoreLinkStarting& starting, const std::vector<std::string>& command);
StoreLinkStarting beginStoreLink(const std::vector<std::string>& command);
StoreLinkStarted finishStoreLink(const StoreLinkStarting& starting);

// How the helper ended, when it has; nothing while it runs.
std::optional<std::string> storeHelperEnding(const StoreLink& link);

}  // namespace cordo
