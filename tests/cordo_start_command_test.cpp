// The start command end to end: the real cordo and the real store helper beside a fake menu
// program (a shell script) that writes a batch in its connection directory in the session folder and
// reports where it ended, as the menu does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "file_bytes.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

using corridor::testing::readFileBytes;

void writeScript(const fs::path& path, const std::string& text) {
  std::ofstream(path) << "#!/bin/sh\n" << text;
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

struct Finished {
  int status = -1;  // exit status; -1 when it had to be killed or died of a signal
  std::string out, err;
};

// A bare menu root, network commands of our own, C: mapped to a scratch tree, a runtime folder of
// the test's own, and cordo copied beside the fake corridor and the real store helper so that it
// finds them there.
class StartCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"bin/network", "root", "net", "c/Work/Src", "run"}) fs::create_directories(top / d);
    fs::permissions(top / "run", fs::perms::owner_all);
    // The cycle with a stand-in menu: cordo as built for it, starting the corridor beside it.
    fs::copy_file(fs::path(CORRIDOR_BUILD_DIR) / "cordo-testbed", top / "bin/cordo");
    fs::copy_file(fs::path(CORRIDOR_BUILD_DIR) / "network/corridor-store", top / "bin/network/corridor-store");
    writeScript(top / "net/whoami", "echo \"You are user T attached to server S, connection $CORDO_CONNECTION.\"\n");
    writeScript(top / "net/logout", "echo \"logout on $CORDO_CONNECTION\" > \"$CORDO_ROOT/logged-out\"\necho bye\n");
    env = {"PATH=/usr/bin:/bin", "HOME=" + top.string(), "CORDO_ROOT=" + (top / "root").string(),
           "CORDO_NETWORK=" + (top / "net").string(), "CORDO_DRIVE_C=" + (top / "c").string(),
           "XDG_RUNTIME_DIR=" + (top / "run").string()};
  }

  // The fake menu: counts its starts, keeps its environment, descriptors and start directory per
  // start in the menu root, and writes the batch the case gives for that start (in printf form) in
  // its connection directory in the folder it started in, then reports that directory.
  void fakeMenu(const std::vector<std::string>& batches, const std::string& ending = "") {
    std::string script =
        "umask 077\n"  // as the menu writes its hand-off files: for the user alone
        "r=\"$CORDO_ROOT\"; n=$(cat \"$r/starts\" 2>/dev/null || echo 0); n=$((n+1)); echo $n > \"$r/starts\"\n"
        "pwd > \"$r/start-dir.$n\"; env > \"$r/env.$n\"; ls -l /proc/$$/fd > \"$r/fds.$n\"\n"
        "mkdir -p \"$CORDO_CONNECTION\" && cd \"$CORDO_CONNECTION\" && rm -f choice.bat CHOICE.BAT\n"
        "case $n in\n";
    for (size_t i = 0; i < batches.size(); ++i)
      script += std::to_string(i + 1) + ") printf '" + batches[i] + "' > " + (i == 0 ? "CHOICE.BAT" : "choice.bat") + " ;;\n";
    script += "esac\n" + (ending.empty() ? "printf '%s\\n' \"$PWD\" >&\"$CORDO_REPORT_FD\"\n" : ending);
    writeScript(top / "bin/corridor", script);
  }

  Finished runCordo(std::vector<std::string> args = {}, std::string argv0 = "cordo", const std::string& name = "out") {
    std::string program = (top / "bin/cordo").string();
    std::string outFile = (top / name).string(), errFile = (top / (name + ".err")).string();
    std::vector<char*> argv{argv0.data()}, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    Finished done;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return done;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "cordo did not end";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) done.status = WEXITSTATUS(status);
    done.out = readFileBytes(outFile);
    done.err = readFileBytes(errFile);
    return done;
  }

  std::string root() const { return (top / "root").string(); }
  std::string session() const { return (top / "run/corridor").string(); }
  std::string starts() const { return readFileBytes(top / "root/starts"); }

  corridor::testing::TempFolder folder{"cordo-start"};
  fs::path top = folder.path();
  std::vector<std::string> env;
};

const std::string kLeave = "@echo off\\r\\ncls\\r\\necho Type [Cordo] to return to the menu\\r\\ncd ..\\r\\nf:";

TEST_F(StartCommand, RunsTheBatchAndCordoStartsTheMenuAgain) {
  fakeMenu({"@echo off\\r\\ncd ..\\r\\nC:\\r\\ncd\\\\WORK\\\\SRC\\r\\nfalse\\r\\npwd > ran-here\\r\\nenv > batch-env\\r\\n"
            "pause\\r\\ncls\\r\\ncordo\\r\\n",
            kLeave});
  Finished done = runCordo();
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(done.err, "");
  EXPECT_EQ(starts(), "2\n");
  EXPECT_EQ(readFileBytes(top / "c/Work/Src/ran-here"), (top / "c/Work/Src").string() + "\n");
  EXPECT_NE(done.out.find("Press any key to continue . . ."), std::string::npos);
  EXPECT_NE(done.out.find("\x1b[H\x1b[2JType [Cordo] to return to the menu\n"), std::string::npos);
  // Both starts are in the session folder, whatever the batch changed to.
  EXPECT_EQ(readFileBytes(top / "root/start-dir.1"), session() + "\n");
  EXPECT_EQ(readFileBytes(top / "root/start-dir.2"), session() + "\n");
  EXPECT_EQ(fs::status(session()).permissions(), fs::perms::owner_all);

  std::string menuEnv = readFileBytes(top / "root/env.1"), batchEnv = readFileBytes(top / "c/Work/Src/batch-env");
  for (const std::string& e : {menuEnv, batchEnv}) {
    EXPECT_NE(e.find("\nCORDO_CONNECTION=1\n"), std::string::npos) << e;
    EXPECT_NE(e.find("\nCORDO_ROOT=" + root() + "\n"), std::string::npos) << e;
    EXPECT_NE(e.find("\nCORDO_NETWORK=" + (top / "net").string() + "\n"), std::string::npos) << e;
    EXPECT_NE(e.find("\nPATH=" + (top / "net").string() + ":/usr/bin:/bin\n"), std::string::npos) << e;
  }
  EXPECT_NE(menuEnv.find("\nCORDO_REPORT_FD="), std::string::npos);
  EXPECT_EQ(batchEnv.find("CORDO_REPORT_FD="), std::string::npos);
  EXPECT_EQ(batchEnv.find("CORDO_STORE_FD="), std::string::npos);
}

TEST_F(StartCommand, LogoutRunsTheNetworkLogoutAndEnds) {
  fakeMenu({"@echo off\\r\\ncls\\r\\nlogout"});
  Finished done = runCordo();
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(readFileBytes(top / "root/logged-out"), "logout on 1\n");
  EXPECT_NE(done.out.find("bye\n"), std::string::npos);
  EXPECT_EQ(starts(), "1\n");
}

// The connection's folder is shared by the group: a batch that anyone else could have written is
// never run.
TEST_F(StartCommand, RunsOnlyABatchThatIsTheUsersAlone) {
  fakeMenu({"@echo off\\r\\necho ran > ran\\r\\n"}, "chmod 664 CHOICE.BAT\n"
           "printf '%s\\n' \"$PWD\" >&\"$CORDO_REPORT_FD\"\n");
  Finished done = runCordo();
  EXPECT_EQ(done.status, 1);
  EXPECT_NE(done.err.find("is not the user's own; it was not run"), std::string::npos) << done.err;
  EXPECT_FALSE(fs::exists(session() + "/1/ran"));
}

TEST_F(StartCommand, NotLoggedInBatchInTheSessionFolderEndsTheSession) {
  fakeMenu({}, "cd ..\n"
               "printf '@echo off\\r\\ncls\\r\\necho Corridor 1.0 can only run while a user is logged in.\\r\\ncd\\\\\\r\\n' > choice.bat\n"
               "printf '%s\\n' \"$PWD\" >&\"$CORDO_REPORT_FD\"\n");
  Finished done = runCordo();
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_NE(done.out.find("Corridor 1.0 can only run while a user is logged in.\n"), std::string::npos) << done.out;
}

TEST_F(StartCommand, HowTheMenuProgramEndedDecidesTheStatus) {
  struct Case {
    const char* ending;
    int status;
    const char* message;  // in the one line on standard error
  };
  const Case cases[] = {
      {"printf '%s\\n' \"$PWD\" >&\"$CORDO_REPORT_FD\"; rm -f CHOICE.BAT\n", 0, ""},
      {"exit 3\n", 1, "ended with status 3 without saying where it ended"},
      {"kill -9 $$\n", 1, "was ended by signal 9"},
      {"printf '/half-written' >&\"$CORDO_REPORT_FD\"\n", 1, "ended with status 0"},
      // Said it was ending first, as the menu does once it knows.
      {"printf '\\f' >&\"$CORDO_REPORT_FD\"; printf '%s\\n' \"$PWD\" >&\"$CORDO_REPORT_FD\"; rm -f CHOICE.BAT\n", 0, ""},
      {"printf '\\f' >&\"$CORDO_REPORT_FD\"; kill -9 $$\n", 1, "was ended by signal 9"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.ending);
    fs::remove(top / "root/starts");
    fakeMenu({"@echo off\\r\\necho batch ran\\r\\n"}, k.ending);
    Finished done = runCordo();
    EXPECT_EQ(done.status, k.status);
    EXPECT_EQ(done.out.find("batch ran"), std::string::npos);
    if (*k.message) {
      EXPECT_NE(done.err.find(k.message), std::string::npos) << done.err;
      EXPECT_EQ(done.err.find('\n'), done.err.size() - 1) << done.err;
    } else {
      EXPECT_EQ(done.err, "");
    }
  }
}

// Leaving the menu of a login starts the command shell where the batch left off (here the session
// folder, which lies on F:, the parent of the menu root), with cordo on its PATH; the login ends with that shell. Started from another
// shell, cordo returns to it, unless the settings say otherwise.
TEST_F(StartCommand, LeavingTheMenuOfALoginStartsTheCommandShell) {
  fakeMenu({kLeave});
  const std::string record = (top / "shell-ran").string();
  writeScript(top / "bin/fake-shell", "{ echo \"$*\"; pwd; echo \"$SHELL\"; echo \"$PATH\"; } > '" + record + "'\nexit 5\n");
  env.push_back("CORDO_COMMAND_SHELL=" + (top / "bin/fake-shell").string());
  struct Case {
    std::vector<std::string> args;
    std::string argv0;
    std::string setting;  // one more NAME=VALUE
    bool shell;
  };
  const Case cases[] = {
      {{}, "-cordo", "", true},
      {{"-l"}, "cordo", "", true},
      {{"--login"}, "cordo", "", true},
      {{"-l", "-c", "cordo"}, "cordo", "", true},
      {{}, "cordo", "", false},
      {{"-c", "cordo"}, "cordo", "", false},  // a ForceCommand of cordo runs the menu
      {{}, "cordo", "CORDO_ON_LEAVE=shell", true},
      {{"-l"}, "cordo", "CORDO_ON_LEAVE=logout", false},
      {{}, "-cordo", "CORDO_ALLOW_COMMANDS=no", false},
      // Without a home to go to, the shell starts where the batch ended.
      {{}, "-cordo", "HOME=/nonexistent", true},
  };
  const auto plainEnv = env;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.argv0 + " " + (k.args.empty() ? "" : k.args[0]) + " " + k.setting);
    env = plainEnv;
    const bool homeless = k.setting.rfind("HOME=", 0) == 0;
    if (homeless) std::erase_if(env, [](const std::string& e) { return e.rfind("HOME=", 0) == 0; });
    if (!k.setting.empty()) env.push_back(k.setting);
    fs::remove(top / "root/starts");
    fs::remove(record);
    Finished done = runCordo(k.args, k.argv0);
    EXPECT_EQ(starts(), "1\n");
    EXPECT_NE(done.out.find("Type [Cordo] to return to the menu"), std::string::npos);
    EXPECT_EQ(done.err, "");
    if (!k.shell) {
      EXPECT_EQ(done.status, 0);
      EXPECT_FALSE(fs::exists(record));
      continue;
    }
    EXPECT_EQ(done.status, 5) << "the login ends with the shell";
    EXPECT_EQ(readFileBytes(record), "-i\n" + (homeless ? session() : top.string()) + "\n" +
                                         (top / "bin/fake-shell").string() + "\n" +
                                         (top / "net").string() + ":/usr/bin:/bin:" + (top / "bin").string() + "\n");
  }
}

// sshd's way to run scp, sftp, rsync and "ssh host cmd": the command through the command shell,
// with its status; no menu, no store, no menu root needed. An account for the menu alone says so.
TEST_F(StartCommand, MinusCRunsTheCommandThroughTheCommandShell) {
  fakeMenu({kLeave});
  const std::string record = (top / "command-ran").string();
  const std::string command = "echo \"$SHELL\" > '" + record + "'; command -v cordo >> '" + record + "'; exit 7";
  env.push_back("CORDO_ROOT=" + (top / "no-such-root").string());
  Finished ran = runCordo({"-c", command});
  EXPECT_EQ(ran.status, 7) << ran.err;
  EXPECT_EQ(ran.err, "");
  EXPECT_EQ(readFileBytes(record), std::string(fs::exists("/bin/bash") ? "/bin/bash" : "/bin/sh") + "\n" +
                                       (top / "bin/cordo").string() + "\n");
  EXPECT_FALSE(fs::exists(top / "root/starts")) << "no menu";

  fs::remove(record);
  for (const char* forbidding : {"CORDO_ALLOW_COMMANDS=no", "CORDO_ALLOW_COMMANDS=nope"}) {
    SCOPED_TRACE(forbidding);
    env.push_back(forbidding);
    Finished refused = runCordo({"-c", command});
    env.pop_back();
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err.substr(refused.err.find('\n') + 1 == refused.err.size() ? 0 : refused.err.find('\n') + 1),
              "This account offers the menu only.\n")
        << refused.err;
    EXPECT_FALSE(fs::exists(record));
  }
  EXPECT_FALSE(fs::exists(top / "root/starts"));
}

TEST_F(StartCommand, ArgumentsAndSettingsItCannotUse) {
  fakeMenu({kLeave});
  Finished help = runCordo({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* name : {"CORDO_ROOT", "CORDO_NETWORK", "CORDO_POLICY", "CORDO_DRIVE_C", "-c COMMAND"})
    EXPECT_NE(help.out.find(name), std::string::npos) << name;

  Finished version = runCordo({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "cordo (Corridor) 1.0\n");
  EXPECT_FALSE(fs::exists(top / "root/starts"));

  for (std::vector<std::string> args : {std::vector<std::string>{"--bogus"}, {"menu"}, {"-c"}}) {
    Finished usage = runCordo(args);
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("usage: cordo"), std::string::npos);
    EXPECT_EQ(usage.err.find('\n'), usage.err.size() - 1) << usage.err;
  }
  EXPECT_FALSE(fs::exists(top / "root/starts"));

  // A bad drive or network setting is named and its default used; the session runs.
  env.push_back("CORDO_DRIVE_D=" + (top / "nowhere").string());
  env[3] = "CORDO_NETWORK=" + (top / "root/starts-not-a-dir").string();
  std::ofstream(top / "root/starts-not-a-dir") << "x";
  fs::create_directories(top / "bin/network");
  Finished warned = runCordo();
  EXPECT_EQ(warned.status, 0) << warned.err;
  EXPECT_NE(warned.err.find("CORDO_DRIVE_D: " + (top / "nowhere").string() + " is not a directory"), std::string::npos) << warned.err;
  EXPECT_NE(warned.err.find("CORDO_NETWORK: "), std::string::npos) << warned.err;
  EXPECT_NE(readFileBytes(top / "root/env.1").find("CORDO_NETWORK=" + (top / "bin/network").string() + "\n"), std::string::npos);

  // A menu root that does not exist stops cordo before anything starts.
  env[2] = "CORDO_ROOT=" + (top / "no-root").string();
  Finished missing = runCordo();
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find((top / "no-root").string()), std::string::npos);
  EXPECT_EQ(missing.err.find('\n'), missing.err.size() - 1) << missing.err;
}

TEST_F(StartCommand, SessionsRunningTogetherHoldDifferentConnections) {
  // The first session's menu waits (boundedly) until the second session's menu has started.
  writeScript(top / "bin/corridor",
              "r=\"$CORDO_ROOT\"; echo \"$CORDO_CONNECTION\" >> \"$r/connections\"\n"
              "if [ \"$CORDO_CONNECTION\" = 1 ]; then i=0; while [ $i -lt 500 ] && [ ! -e \"$r/second\" ]; do sleep 0.02; i=$((i+1)); done\n"
              "else touch \"$r/second\"; fi\n"
              "printf '%s\\n' \"$PWD\" >&\"$CORDO_REPORT_FD\"\n");
  std::thread first([&] { EXPECT_EQ(runCordo().status, 0); });
  // Wait for the first session to hold its number before starting the second.
  for (int i = 0; i < 1000 && readFileBytes(top / "root/connections").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(readFileBytes(top / "root/connections"), "1\n");
  Finished second = runCordo({}, "cordo", "out2");
  EXPECT_EQ(second.status, 0) << second.err;
  first.join();
  EXPECT_EQ(readFileBytes(top / "root/connections"), "1\n2\n");
}

// The session folder holds the hand-off batches: one that anyone else could reach or that leads
// elsewhere is never used, and nothing starts, the store's helper included.
TEST_F(StartCommand, ASessionFolderThatIsNotTheUsersPrivateOneStopsCordo) {
  fakeMenu({kLeave});
  fs::create_directories(top / "elsewhere");
  fs::permissions(top / "elsewhere", fs::perms::owner_all);
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* fault;
  };
  const Case cases[] = {
      {"a link", [&](const fs::path& p) { fs::create_directory_symlink(top / "elsewhere", p); }, "is a link"},
      {"open to the group",
       [](const fs::path& p) {
         fs::create_directory(p);
         fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
       },
       "is open to others (mode 0750)"},
      {"a file", [](const fs::path& p) { std::ofstream(p) << "x"; }, "is not a folder"},
      {"another user's",
       [](const fs::path& p) {
         fs::create_directory(p);
         fs::permissions(p, fs::perms::owner_all);
         if (chown(p.c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown";
       },
       "is not the user's own"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    if (std::string(k.name) == "another user's" && getuid() != 0) continue;  // only root can give one away
    fs::remove_all(session());
    k.make(session());
    Finished done = runCordo();
    EXPECT_EQ(done.status, 1);
    EXPECT_NE(done.err.find("cordo: the session folder " + session() + " " + k.fault), std::string::npos) << done.err;
    EXPECT_EQ(done.err.find('\n'), done.err.size() - 1) << done.err;
    EXPECT_EQ(starts(), "");
    EXPECT_FALSE(fs::exists(top / "root/.connections")) << "the store's helper was started";
  }
  EXPECT_TRUE(fs::is_empty(top / "elsewhere"));
}

// XDG_RUNTIME_DIR is used only when it is what it promises, an absolute folder private to the user;
// otherwise it is named, and the folder is kept in the home's cache.
TEST_F(StartCommand, TheSessionFolderIsInTheRuntimeFolderElseInTheHomesCache) {
  fakeMenu({kLeave});
  fs::create_directories(top / "open-run");
  fs::permissions(top / "open-run", fs::perms::all);
  struct Case {
    std::string runtime;  // empty: not set
    std::string folder;   // where the menu starts
    std::string warning;  // on standard error
  };
  const std::string cache = (top / ".cache/corridor").string();
  const Case cases[] = {
      {(top / "run").string(), session(), ""},
      {"", cache, ""},
      {"run", cache, "cordo: XDG_RUNTIME_DIR: run is not an absolute path; using ~/.cache/corridor\n"},
      {(top / "open-run").string(), cache,
       "cordo: XDG_RUNTIME_DIR: " + (top / "open-run").string() + " is open to others (mode 0777); using ~/.cache/corridor\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.runtime);
    fs::remove(top / "root/starts");
    fs::remove_all(top / ".cache");
    env.back() = "XDG_RUNTIME_DIR=" + k.runtime;
    if (k.runtime.empty()) env.pop_back();
    Finished done = runCordo();
    if (k.runtime.empty()) env.push_back("");
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.err, k.warning);
    EXPECT_EQ(readFileBytes(top / "root/start-dir.1"), k.folder + "\n");
    EXPECT_EQ(fs::status(k.folder).permissions(), fs::perms::owner_all);
  }
}

// Only a plain file of the user's own, in the session folder or a connection folder directly in
// it, is run; it is read from what was checked.
TEST_F(StartCommand, ABatchFromAnywhereElseOrNoPlainFileIsNotRun) {
  fs::create_directories(top / "outside");
  std::ofstream(top / "outside/choice.bat") << "@echo off\r\necho batch ran\r\n";
  fs::permissions(top / "outside/choice.bat", fs::perms::owner_read | fs::perms::owner_write);
  const std::string outside = (top / "outside").string();
  const std::string report = "printf '%s\\n' \"$PWD\" >&\"$CORDO_REPORT_FD\"\n";
  struct Case {
    std::string ending;  // run in the connection folder, where the menu wrote CHOICE.BAT
    std::string message;
  };
  const Case cases[] = {
      {"rm CHOICE.BAT; ln -s '" + outside + "/choice.bat' choice.bat\n" + report,
       session() + "/1/choice.bat is a link; it was not run"},
      {"rm CHOICE.BAT; mkfifo Choice.Bat\n" + report, session() + "/1/Choice.Bat is not a plain file; it was not run"},
      {"cd '" + outside + "'\n" + report,
       "the menu ended in " + outside + ", outside the session folder " + session() + "; its batch was not run"},
      {"mkdir deeper; cp CHOICE.BAT deeper/; cd deeper\n" + report,
       "the menu ended in " + session() + "/1/deeper, outside the session folder"},
      {"ln -s '" + outside + "' ../away; cd ../away\n" + report, "the menu ended in " + outside + ", outside"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.ending);
    fs::remove(top / "root/starts");
    fs::remove_all(session());
    fakeMenu({"@echo off\\r\\necho batch ran\\r\\n"}, k.ending);
    Finished done = runCordo();
    EXPECT_EQ(done.status, 1);
    EXPECT_EQ(done.out.find("batch ran"), std::string::npos);
    EXPECT_NE(done.err.find("cordo: " + k.message), std::string::npos) << done.err;
    EXPECT_EQ(done.err.find('\n'), done.err.size() - 1) << done.err;
  }
}

// A helper that is missing, fails or refuses ends cordo before the menu starts, with one line that
// says why in the helper's own words where it gave any.
TEST_F(StartCommand, AStoreHelperThatFailsOrRefusesStopsCordo) {
  fakeMenu({kLeave});
  const fs::path helper = top / "bin/network/corridor-store";
  struct Case {
    std::string script;  // empty: no helper at all
    std::string message;
  };
  const Case cases[] = {
      {"", "the menu store's helper corridor-store is not installed beside cordo"},
      {"echo 'corridor-store: the root is not right' >&2; exit 1\n",
       "ended before it answered: corridor-store: the root is not right"},
      {"exit 0\n", "ended before it answered (it ended with status 0)"},
      // Error AccessDenied, as the store answers a login that cannot be a menu name.
      {R"(printf '\006\000\000\000\001\001\000\000\000\002' >&3)" "\n", "the menu store refused this login"},
      // Ok with a field missing.
      {R"(printf '\006\000\000\000\000\001\000\000\000T' >&3)" "\n", "an answer that makes no sense"},
      // Ok with a connection number out of range.
      {R"(printf '\015\000\000\000\000\001\000\000\000T\003\000\000\000251' >&3)" "\n", "an answer that makes no sense"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.script);
    fs::remove(helper);
    if (!k.script.empty()) writeScript(helper, k.script);
    Finished done = runCordo();
    EXPECT_EQ(done.status, 1);
    EXPECT_NE(done.err.find(k.message), std::string::npos) << done.err;
    EXPECT_EQ(done.err.find('\n'), done.err.size() - 1) << done.err;
    EXPECT_EQ(starts(), "");
  }

  // The real helper, refusing a root that is not the user's.
  if (getuid() != 0) return;
  fs::remove(helper);
  fs::copy_file(fs::path(CORRIDOR_BUILD_DIR) / "network/corridor-store", helper);
  ASSERT_EQ(chown(root().c_str(), 65534, 65534), 0);
  Finished done = runCordo();
  ASSERT_EQ(chown(root().c_str(), 0, 0), 0);
  EXPECT_EQ(done.status, 1);
  EXPECT_NE(done.err.find("ended before it answered: corridor-store: " + root() + ": not owned by you"), std::string::npos)
      << done.err;
  EXPECT_EQ(done.err.find('\n'), done.err.size() - 1) << done.err;
  EXPECT_EQ(starts(), "");
}

// The store's socket goes to the helper as descriptor 3 with nothing else of cordo's, and to the
// menu program; never to a command a batch runs. The helper's environment is bare.
TEST_F(StartCommand, TheStoresSocketReachesTheHelperAndTheMenuOnly) {
  // A helper that welcomes T on connection 5, after noting what it was given.
  writeScript(top / "bin/network/corridor-store",
              "env > '" + (top / "helper-env").string() + "'; ls -l /proc/$$/fd > '" + (top / "helper-fds").string() +
                  "'\n" R"(printf '\013\000\000\000\000\001\000\000\000T\001\000\000\0005' >&3)" "\n"
                  "exec cat <&3 >/dev/null\n");
  fakeMenu({"@echo off\\r\\nls -l /proc/$$/fd > \"$CORDO_ROOT/batch-fds\"\\r\\n"});
  Finished done = runCordo();
  EXPECT_EQ(done.status, 0) << done.err;

  std::string helperEnv = readFileBytes(top / "helper-env");
  EXPECT_NE(helperEnv.find("PATH=/usr/bin:/bin\n"), std::string::npos) << helperEnv;
  for (const char* leak : {"CORDO_", "HOME=", "XDG_RUNTIME_DIR="}) EXPECT_EQ(helperEnv.find(leak), std::string::npos) << leak;
  std::string helperFds = readFileBytes(top / "helper-fds");
  EXPECT_NE(helperFds.find(" 3 -> socket:"), std::string::npos) << helperFds;
  EXPECT_EQ(helperFds.find(" 4 -> "), std::string::npos) << helperFds;
  for (const fs::path& mine : {top / "out", top / "out.err"}) EXPECT_EQ(helperFds.find(mine.string()), std::string::npos) << helperFds;

  std::string menuEnv = readFileBytes(top / "root/env.1");
  EXPECT_NE(menuEnv.find("\nCORDO_CONNECTION=5\n"), std::string::npos) << menuEnv;
  auto at = menuEnv.find("\nCORDO_STORE_FD=");
  ASSERT_NE(at, std::string::npos) << menuEnv;
  std::string fd = menuEnv.substr(at + 16, menuEnv.find('\n', at + 1) - at - 16);
  EXPECT_NE(readFileBytes(top / "root/fds.1").find(" " + fd + " -> socket:"), std::string::npos) << fd;
  std::string batchFds = readFileBytes(top / "root/batch-fds");
  EXPECT_NE(batchFds.find(" 1 -> "), std::string::npos) << batchFds;
  EXPECT_EQ(batchFds.find("socket:"), std::string::npos) << batchFds;
}

// A helper that ends while the login goes on leaves the menu without its files: cordo says so and
// ends rather than start a menu that cannot work.
TEST_F(StartCommand, AStoreHelperThatEndsEndsTheSession) {
  writeScript(top / "bin/network/corridor-store",
              R"(printf '\013\000\000\000\000\001\000\000\000T\001\000\000\0005' >&3)" "\n");
  fakeMenu({"@echo off\\r\\ncordo\\r\\n", kLeave});
  Finished done = runCordo();
  EXPECT_EQ(done.status, 1);
  EXPECT_NE(done.err.find("cordo: the menu store's helper ended with status 0; the session cannot go on"), std::string::npos)
      << done.err;
  EXPECT_EQ(done.err.find('\n'), done.err.size() - 1) << done.err;
}

TEST_F(StartCommand, CommandsRunWithTheUsersOwnUmask) {
  fakeMenu({"@echo off\\r\\numask > \"$CORDO_ROOT/batch-umask\"\\r\\n"});
  mode_t before = umask(027);
  Finished done = runCordo();
  umask(before);
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(readFileBytes(top / "root/batch-umask"), "0027\n");
}

}  // namespace
