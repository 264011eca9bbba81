// Command lines with nothing for a shell to do start directly; every other line goes through
// /bin/sh -c. Either way the line must end the same: output, messages, status and environment.
#include "host/plain_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cordo/child_process.h"
#include "file_bytes.h"
#include "host/shell_command_runner.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Words = std::vector<std::string>;

// A plain line yields its words with blanks and tabs dropped; nullopt means the line needs the
// shell. That covers quoting, globs, redirections and control bytes, but also lines of ordinary
// words whose first one is a shell builtin or reserved word, such as cd, echo or if. "trueish"
// shows that the whole first word is compared, not its beginning.
TEST(PlainCommand, OnlyLinesWithNothingForAShellAreSplitIntoWords) {
  const struct {
    const char* line;
    // An empty or blank line gives nullopt rather than an empty list, so a caller that gets words
    // has at least a program name.
    std::optional<Words> words;
  } cases[] = {
      {"ls -l /tmp", Words{"ls", "-l", "/tmp"}},
      {"  vi\tnotes.txt  ", Words{"vi", "notes.txt"}},
      {"./build/run --fast", Words{"./build/run", "--fast"}},
      {"trueish", Words{"trueish"}},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"ls | more", std::nullopt},
      {"ls > out", std::nullopt},
      {"sort < in", std::nullopt},
      {"make; ls", std::nullopt},
      {"make && ls", std::nullopt},
      {"sleep 9 &", std::nullopt},
      {"echo $HOME", std::nullopt},
      {"echo `id`", std::nullopt},
      {"vi 'my file'", std::nullopt},
      {"vi \"my file\"", std::nullopt},
      {"vi my\\ file", std::nullopt},
      {"ls *.c", std::nullopt},
      {"ls file?", std::nullopt},
      {"ls [ab]", std::nullopt},
      {"ls ~", std::nullopt},
      {"ls # comment", std::nullopt},
      {"TERM=vt100 top", std::nullopt},
      {"(ls)", std::nullopt},
      {"ls {a,b}", std::nullopt},
      {"ls\nrm x", std::nullopt},
      {"ls\r", std::nullopt},
      {"cd /tmp", std::nullopt},
      {"exit", std::nullopt},
      {"export X", std::nullopt},
      {"echo plain", std::nullopt},
      {"pwd", std::nullopt},
      {"test -f x", std::nullopt},
      {"[ -f x ]", std::nullopt},
      {". ./profile", std::nullopt},
      {"if", std::nullopt},
      {"while", std::nullopt},
      {"umask", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(corridor::plainCommandWords(c.line), c.words) << '"' << c.line << '"';
}

// Lines whose only effect is a status, which no batch reads: no process is started for them.
TEST(PlainCommand, OnlyAPlainTrueFalseOrColonDoesNothing) {
  // The words after true, false or a colon may be ignored only while they are literal. In ": $(rm
  // x)" the shell would run rm while expanding the argument, so that line has an effect.
  // "/bin/true" names a program and does not count either.
  const struct {
    const char* line;
    bool nothing;
  } cases[] = {
      {"true", true},          {"  false  ", true},       {":", true},
      {"true ignored words", true}, {"trueish", false},   {"true > made", false},
      {"true; rm x", false},   {": $(rm x)", false},      {"true && ls", false},
      {"", false},             {"/bin/true", false},      {"echo", false},
  };
  for (const auto& c : cases) EXPECT_EQ(corridor::doesNothing(c.line), c.nothing) << '"' << c.line << '"';
}

// The folder a comes first in the search path and holds an unusable entry of each name, so a
// result from b proves that the search went on past it.
TEST(PlainCommand, ProgramsAreFoundOnThePathAsAShellFindsThem) {
  corridor::testing::TempFolder folder("plain-path");
  const std::string a = folder.file("a"), b = folder.file("b");
  fs::create_directories(a);
  fs::create_directories(b);
  std::ofstream(a + "/tool") << "#!/bin/sh\n";  // not executable: passed over
  std::ofstream(b + "/tool") << "#!/bin/sh\n";
  fs::permissions(b + "/tool", fs::perms::owner_all);
  // Directories normally carry execute bits too, so checking permissions alone would take this one
  // for a program.
  fs::create_directories(a + "/dir");  // a directory is no program
  fs::create_directories(b + "/dir");
  EXPECT_EQ(corridor::findProgram("tool", a + ":" + b), b + "/tool");
  EXPECT_EQ(corridor::findProgram("dir", a + ":" + b), std::nullopt);
  EXPECT_EQ(corridor::findProgram("nothing", a + ":" + b), std::nullopt);
  EXPECT_EQ(corridor::findProgram(b + "/tool", ""), b + "/tool") << "a name with a slash is taken as it is";
  // An empty entry between two colons stands for the current directory; neither it nor a missing
  // folder ends the search before /bin.
  EXPECT_EQ(corridor::findProgram("sh", "/nonexistent::/bin"), "/bin/sh");
}

// Standard error of the test process, for the children it starts, into a file while it lives.
struct StandardErrorTo {
  // The duplicate has to be taken before the constructor body points descriptor 2 elsewhere, or
  // there would be nothing to go back to.
  explicit StandardErrorTo(const std::string& file) : saved(dup(2)) {
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Children inherit descriptor 2 itself, so replacing it here reaches their messages without
    // any option being passed to them.
    dup2(fd, 2);
    close(fd);
  }
  ~StandardErrorTo() {
    dup2(saved, 2);
    close(saved);
  }
  int saved;
};

struct Ended {
  // Stays -1 when no child could be started, a value that none of the expected statuses equals.
  int status = -1;
  std::string out, err;
};

// Makes two outputs comparable when only the order of their lines may differ, as with env. Each
// line ends in a newline afterwards, so "b\na" becomes "a\nb\n"; empty text stays empty.
std::string sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string joined;
  for (const auto& l : lines) joined += l + "\n";
  return joined;
}

// The line run in `directory` as cordo runs batch lines: through the shell, or directly if it
// can be (`direct` says it was).
Ended runLine(const std::string& line, const std::string& directory, bool throughShell, bool& direct,
              const std::string& scratch, const std::vector<std::string>& environment = {}) {
  cordo::ChildOptions options;
  options.directory = directory;
  options.addedEnvironment = environment;
  std::vector<std::string> argv = {"/bin/sh", "-c", line};
  // shellLine receives the options along with the line, and a shellFallback filled in afterwards
  // is the sign that the line is to start directly. The forced shell route skips this call.
  if (!throughShell) argv = cordo::shellLine(line, options);
  direct = !options.shellFallback.empty();
  const std::string outFile = scratch + "/out", errFile = scratch + "/err";
  // Truncating matters because successive runs share the same scratch files; what is read back
  // belongs to the latest run only. Close-on-exec keeps this extra descriptor out of the child,
  // which gets its output through the options.
  int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  options.standardOutput = out;
  Ended ended;
  {
    // The redirection has to last until the child has been waited for, since messages can come at
    // any moment of its life. Leaving the block, also by the early return, gives the test its own
    // standard error back.
    StandardErrorTo err(errFile);
    std::string error;
    int pid = cordo::startChild(argv, options, error);
    close(out);
    if (pid < 0) return ended;
    // The raw wait result is turned into the number a shell would report: an exit code as it is, a
    // death by signal as 128 plus the signal, so SIGTERM (15) gives 143.
    ended.status = cordo::shellStatus(cordo::waitLine(pid, options));
  }
  ended.out = corridor::testing::readFileBytes(outFile);
  ended.err = corridor::testing::readFileBytes(errFile);
  return ended;
}

void writeProgram(const std::string& path, const std::string& text, fs::perms perms = fs::perms::owner_all) {
  // The temporary stream closes at the end of this statement, so the text is on file and no writer
  // is left open when the program is started.
  std::ofstream(path) << text;
  fs::permissions(path, perms);
}

// Every way a plain line can end, started both ways: the same output, message and status, the
// same environment (PWD as the shell exports it, whatever cordo's own PWD says) and the same
// signal dispositions, while cordo itself ignores Ctrl-C.
TEST(PlainCommand, APlainLineEndsTheSameStartedDirectlyOrThroughTheShell) {
  corridor::testing::TempFolder folder("plain-both");
  const std::string work = folder.file("work"), scratch = folder.file("scratch"), link = folder.file("link");
  fs::create_directories(work);
  fs::create_directories(scratch);
  // Gives the working folder a second name, so that the PWD a child sees can differ though the
  // directory is the same.
  fs::create_directory_symlink(work, link);
  writeProgram(work + "/selfkill", "#!/bin/sh\nkill -TERM $$\n");
  // The kernel refuses to execute a text file without an interpreter line, while a shell runs it
  // as a script; a direct start must still reach exit 3.
  writeProgram(work + "/noshebang", "echo from a script without a first line\nexit 3\n");
  writeProgram(work + "/notexec", "#!/bin/sh\necho never\n", fs::perms::owner_read);
  writeProgram(work + "/status", "#!/bin/sh\necho \"args: $*\"\necho to-stderr >&2\nexit 42\n");

  // An ignored signal stays ignored across exec, so this setting could leak into children. The two
  // grep lines over /proc/self/status compare what the children really got.
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &before);
  const char* pwdBefore = std::getenv("PWD");
  // Copied because later setenv calls may invalidate the pointer from getenv; afterwards the
  // pointer serves only to tell whether PWD was set at all.
  const std::string savedPwd = pwdBefore ? pwdBefore : "";

  const struct {
    const char* line;
    int status;
    bool plain;
  } lines[] = {
      {"true", 0, false},  // the shell's own
      {"/bin/true", 0, true},
      {"/bin/false", 1, true},
      {"nosuch-command-xyz --flag", 127, true},
      {"./nosuch-here", 127, true},
      {"./notexec", 126, true},
      {"./noshebang", 3, true},
      {"./selfkill", 128 + SIGTERM, true},
      {"./status one two", 42, true},
      {"ls -a .", 0, true},
      {"cat missing-file", 1, true},
      {"env", 0, true},
      {"grep SigIgn /proc/self/status", 0, true},
      {"grep SigBlk /proc/self/status", 0, true},
  };
  // PWD is missing, wrong for both folders, or a valid other name for the working folder. With two
  // folders and 14 lines this makes 84 pairs of runs.
  for (const char* pwd : {"unset", "/", "link"}) {
    if (std::string(pwd) == "unset") unsetenv("PWD");
    else setenv("PWD", std::string(pwd) == "link" ? link.c_str() : pwd, 1);
    for (const std::string& dir : {work, link}) {
      for (const auto& c : lines) {
        SCOPED_TRACE(std::string(c.line) + " in " + dir + " with PWD " + pwd);
        bool direct = false, viaShell = false;
        Ended shell = runLine(c.line, dir, true, viaShell, scratch);
        Ended plain = runLine(c.line, dir, false, direct, scratch);
        EXPECT_EQ(direct, c.plain);
        // The shell's run is checked against the table first, then serves as the reference for the
        // direct one, so a wrong expectation shows up apart from a real difference.
        EXPECT_EQ(shell.status, c.status);
        EXPECT_EQ(plain.status, shell.status);
        EXPECT_EQ(sortedLines(plain.out), sortedLines(shell.out));
        EXPECT_EQ(plain.err, shell.err);
      }
    }
  }
  // A PATH with the current directory on it: searched in the directory the line runs in.
  writeProgram(work + "/localtool", "#!/bin/sh\necho \"local $1\"\n");
  // A dot and an empty first entry both mean the current directory, so localtool is found with the
  // first two. The third lacks it, and the direct start must then fail just as the shell does.
  for (const char* path : {"PATH=.:/usr/bin:/bin", "PATH=:/usr/bin:/bin", "PATH=/usr/bin:/bin"}) {
    SCOPED_TRACE(path);
    bool direct = false, viaShell = false;
    Ended shell = runLine("localtool one", work, true, viaShell, scratch, {path});
    Ended plain = runLine("localtool one", work, false, direct, scratch, {path});
    EXPECT_TRUE(direct);
    EXPECT_EQ(plain.status, shell.status);
    EXPECT_EQ(plain.out, shell.out);
    EXPECT_EQ(plain.err, shell.err);
  }
  // The file still holds the direct run under the last PATH, so the entry without the current
  // directory has to stay last in the list.
  EXPECT_EQ(corridor::testing::readFileBytes(scratch + "/out").find("local"), std::string::npos) << "not found on the last";

  if (pwdBefore) setenv("PWD", savedPwd.c_str(), 1);
  else unsetenv("PWD");
  sigaction(SIGINT, &before, nullptr);
}

// The menu's runner: the shipped who-am-I is answered in the program and its capture written
// directly; a named network command is started without a shell; anything else still goes to it.
TEST(PlainCommand, TheMenusRunnerAnswersTheShippedWhoAmIItself) {
  corridor::testing::TempFolder folder("plain-runner");
  const std::string net = folder.file("net");
  fs::create_directories(net);
  // The file "started" is the evidence that this program ran. Its relative name lands in the test
  // folder because the process changes there before running anything.
  writeProgram(net + "/whoami", "#!/bin/sh\necho started > started\necho \"You are user T\"\n");
  writeProgram(net + "/other", "#!/bin/sh\necho \"other $# $PWD\"\n");
  const fs::path before = fs::current_path();
  fs::current_path(folder.path());
  corridor::ShellCommandRunner named(net);
  EXPECT_TRUE(named.run("whoami > capture"));
  EXPECT_EQ(corridor::testing::readFileBytes(folder.file("capture")), "You are user T\n");
  EXPECT_TRUE(fs::exists(folder.file("started"))) << "not answered by the program: its own whoami runs";
  // Cleared so that its later presence can only come from the second runner.
  fs::remove(folder.file("started"));

  corridor::ShellCommandRunner shipped(net);
  shipped.answerItself("whoami", [](std::string& out) {
    out = "You are user SELF attached to server S, connection 3.\n";
    return 0;
  });
  // What it answers itself it says it does, so that nothing waits on the screen for it.
  EXPECT_TRUE(shipped.answersItself("whoami > capture"));
  EXPECT_TRUE(shipped.answersItself("whoami"));
  for (const char* line : {"whoami >> capture", "whoami -a", "other", "other > out"})
    EXPECT_FALSE(shipped.answersItself(line)) << line;
  // An answer belongs to the runner it was registered with; another one over the same folder knows
  // nothing of it.
  EXPECT_FALSE(named.answersItself("whoami > capture"));
  // Its answer can be had without a file: the same text, and nothing written or started.
  EXPECT_EQ(shipped.answerOf("whoami > unwritten"), "You are user SELF attached to server S, connection 3.\n");
  EXPECT_EQ(shipped.answerOf("whoami"), shipped.answerOf("whoami > unwritten"));
  EXPECT_FALSE(fs::exists(folder.file("unwritten")));
  for (const char* line : {"whoami >> capture", "other", "other > out"})
    EXPECT_EQ(shipped.answerOf(line), std::nullopt) << line;
  EXPECT_EQ(named.answerOf("whoami > capture"), std::nullopt);
  EXPECT_FALSE(fs::exists(folder.file("started")));
  // The capture left by the first runner is replaced, not appended to.
  EXPECT_TRUE(shipped.run("whoami > capture"));
  EXPECT_EQ(corridor::testing::readFileBytes(folder.file("capture")),
            "You are user SELF attached to server S, connection 3.\n");
  EXPECT_FALSE(fs::exists(folder.file("started"))) << "nothing was started for it";
  EXPECT_TRUE(shipped.run("whoami >> capture2"));
  EXPECT_TRUE(fs::exists(folder.file("started"))) << "a redirection a shell parses differently goes to the shell";

  const struct {
    const char* line;
    const char* file;
    const char* text;
  } lines[] = {
      {"other a b > out1", "out1", ""},
      {"other > out2", "out2", ""},
      {"other 'a b' > out3", "out3", ""},
      {"other a >> out4", "out4", ""},
  };
  for (const auto& l : lines) {
    EXPECT_TRUE(shipped.run(l.line));
    std::string text = corridor::testing::readFileBytes(folder.file(l.file));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. "other a b" prints "other 2 " followed by the folder.
    EXPECT_EQ(text.rfind("other ", 0), 0u) << l.line << ": " << text;
    EXPECT_NE(text.find(" " + folder.path() + "\n"), std::string::npos) << l.line << ": PWD as the shell's";
  }
  // Leaves the temporary folder before its object goes out of scope.
  fs::current_path(before);
}

}  // namespace
