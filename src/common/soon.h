// Waiting for what is due within moments. A process asleep on an idle processor takes a tenth of
// a millisecond or more to wake, longer than a turn of the login takes between its steps, so a
// side that knows its answer is close looks for it without sleeping for a while, then waits as it
// would have. Includes nothing of the project.
#pragma once

#include <poll.h>
#include <sched.h>

#include <chrono>

namespace corridor {

// How long a side looks before it sleeps: well over what the step it waits for takes (a menu's
// ending, a turn's batch of nothing, a gate opened once the helper answered).
inline constexpr std::chrono::microseconds kSoon{1000};
// The same for a program to be started and answer: the store's helper on this sort of machine.
inline constexpr std::chrono::microseconds kSoonStarted{2000};

// Looks without sleeping, for at most `within`, for one of `fds` to have something to read (or
// its other end closed); true once one has. The caller then reads, or waits as before.
inline bool readableSoon(pollfd* fds, nfds_t count, std::chrono::microseconds within) {
  const auto until = std::chrono::steady_clock::now() + within;
  for (;;) {
    if (poll(fds, count, 0) > 0) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    sched_yield();
  }
}

inline bool readableSoon(int fd, std::chrono::microseconds within) {
  pollfd p{fd, POLLIN, 0};
  return readableSoon(&p, 1, within);
}

}  // namespace corridor
