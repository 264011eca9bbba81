// Starting the programs cordo runs: the menu program, shell lines and the logout command. A child
// gets the signal dispositions a shell gives its commands (cordo itself ignores Ctrl-C), starts in
// the directory it is given and sees the terminal unless told otherwise.
#pragma once

#include <string>
#include <vector>

namespace cordo {

struct ChildOptions {
  std::string directory;                  // empty: cordo's own
  int standardInput = -1;                 // -1: cordo's own
  int standardOutput = -1;
  std::vector<int> inheritedFds;          // close-on-exec descriptors this child keeps
  std::vector<std::string> addedEnvironment;  // NAME=VALUE on top of cordo's environment
  int endedBy = 0;  // the signal that ends it when cordo is asked to end; 0: the one cordo had
};

// Starts argv[0] (a path, no PATH search) with the arguments. Returns the process id, or -1 with
// a one-line reason in `error`.
int startChild(const std::vector<std::string>& argv, const ChildOptions& options, std::string& error);
// Waits for the child and returns its wait status.
int waitChild(int pid);
// "ended with status 3", "was ended by signal 9 (Killed)".
std::string describeEnding(int waitStatus);
// The status a shell reports for a wait status: the exit status, or 128 + the signal.
int shellStatus(int waitStatus);

// From now on SIGTERM and SIGHUP to cordo reach the child it runs (one started after the signal
// gets it at once), so that the pair ends together; cordo looks at endingSignal() once the child
// has ended. Waits and reads are interrupted by them, not restarted.
void forwardEndingSignals();
// SIGTERM or SIGHUP when one has arrived, else 0.
int endingSignal();

}  // namespace cordo
