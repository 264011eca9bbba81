// The next turn's menu, forked ahead while the user is still in this one. It waits, the terminal
// untouched, for the word to run, so that a restart after an item finds its process there: no
// fork, and the pages the menu writes already copied.
#pragma once

#include <functional>

namespace cordo {

class MenuStandby {
 public:
  MenuStandby() = default;
  ~MenuStandby() { dismiss(); }
  MenuStandby(const MenuStandby&) = delete;
  MenuStandby& operator=(const MenuStandby&) = delete;

  // Forks the waiting menu. It calls `ahead` (when there is one) at once, then waits; released,
  // it calls `run` with the write end of its report pipe and never returns. False when it could
  // not be forked: the next turn forks its menu then.
  bool prepare(void (*ahead)(), const std::function<void(int reportFd)>& run);
  bool ready() const { return pid_ > 0; }
  // The menu before it has reported: the waiting menu wakes now and looks for the word to run
  // without sleeping again for a while, so that a turn that ends soon finds it awake.
  void wake();
  // Lets it run: its process id and the read end of its report pipe, now the caller's. False when
  // there is none or it is gone.
  bool release(int& pid, int& reportFd);
  // Ends a waiting menu that will not be needed (the login is ending) and reaps it.
  void dismiss();

 private:
  int pid_ = -1;
  int goFd_ = -1;      // a byte here lets it run; closed, it ends
  int reportFd_ = -1;  // the read end of its report pipe
};

}  // namespace cordo
