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
  bool signalKeysIgnored = false;  // Ctrl-C and Ctrl-\ stay ignored, as in cordo
  // Started as a shell starts a command: argv[0] searched on PATH once in the directory, PWD
  // exported as a shell exports it, and this shell line started instead when the program is not
  // found or cannot be started, so that the shell says why with its own words and status.
  std::vector<std::string> shellFallback;
};

// Starts argv[0] (a path, no PATH search unless there is a shell fallback) with the arguments.
// Returns the process id, or -1 with a one-line reason in `error`.
int startChild(const std::vector<std::string>& argv, const ChildOptions& options, std::string& error);
// The options for a command line as a shell would run it: started directly when it has nothing
// for a shell to do, else through /bin/sh -c. Returns the argv to start.
std::vector<std::string> shellLine(const std::string& line, ChildOptions& options);
// The fork alone, with the child's set-up done in the child: 0 there, the process id in cordo,
// or -1 with the reason (naming `what`) in `error`. The child ends with _exit.
int forkChild(const ChildOptions& options, const std::string& what, std::string& error);
// The same fork for a child that waits before it does anything: SIGTERM and SIGHUP to cordo do
// not reach it until adoptChild makes it the child being run.
int forkAhead(const ChildOptions& options, std::string& error);
void adoptChild(int pid, const ChildOptions& options);
// Waits for the child and returns its wait status.
int waitChild(int pid);
// The same for a child that must end once cordo is asked to end: it is given `signal` again every
// second (a shell setting itself up may miss one) and killed after five.
int waitChildToEnd(int pid, int signal);
// Waits for a child started with `options` and says on standard error what the shell would have
// said of its end, where it was started without one.
int waitLine(int pid, const ChildOptions& options);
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
