// The menu program's files over the real store helper: store names become requests on the
// connection cordo holds, the login's own files stay in the session folder, and a store that has
// gone away fails every call cleanly. The flows run over it as they run over plain files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "common/ascii.h"
#include "common/store_protocol.h"
#include "file_bytes.h"
#include "host/store_channel.h"
#include "host/store_files.h"
#include "menu/menu_files.h"
#include "menu/menu_writer.h"
#include "scripted_console.h"
#include "shell/startup.h"
#include "temp_folder.h"
#include "users/user_registry.h"

namespace corridor {
namespace {

namespace fs = std::filesystem;
using store::Message;
using store::Op;
using testing::Outcome;
using testing::readFileBytes;
using testing::TempFolder;

// The helper is run from the build tree, so it has to be built before these tests. If it is
// absent, execl fails, the child exits with 127 and the first Hello gets no reply.
const std::string kHelper = std::string(CORRIDOR_BUILD_DIR) + "/network/corridor-store";

// File names such as NAME.MNU are put together from this, hence the upper case. A uid with no
// passwd entry gives an empty string, so both fixtures pass the result through isPlainBaseName
// before they build on it.
std::string myMenuName() {
  passwd* pw = getpwuid(getuid());
  return pw ? toUpperAscii(pw->pw_name) : "";
}

// The stream is a temporary, so it is flushed and closed at the end of this statement and the
// helper can read the whole file right after. Binary mode keeps the CR LF pairs as given, and a
// file already there is replaced.
void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Takes its list by value, so both sides of a comparison can be sorted in place. The tests then do
// not depend on the order in which a directory is read.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// corridor-store in development mode on one end of a socket pair, as cordo starts it.
class Helper {
 public:
  // Leaves pid_ and fd_ at -1 when no socket pair can be made. The destructor then has nothing to
  // close or kill, and call() gives nullopt.
  Helper(const std::string& root, const std::string& policy) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The program looks for its socket at descriptor 3. A copy made by dup2 does not carry the
      // close-on-exec flag, so it stays open across execl while the two ends of the pair are
      // closed by it.
      if (dup2(sv[1], 3) != 3) _exit(126);
      execl(kHelper.c_str(), kHelper.c_str(), "--root", root.c_str(), "--policy", policy.c_str(), nullptr);
      // Reached only when execl failed. _exit ends the child without running the test program's
      // exit handlers or flushing its copied output buffers a second time.
      _exit(127);
    }
    // With this copy closed the helper alone holds its end. When the helper dies, a read here
    // returns end of file instead of waiting.
    close(sv[1]);
    fd_ = sv[0];
  }
  ~Helper() {
    if (fd_ >= 0) close(fd_);
    kill();
  }
  // A copy would close the same descriptor and kill the same process a second time.
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  // One request and its reply on the raw stream, as cordo sends Hello.
  std::optional<Message> call(Op op, std::vector<std::string> fields = {}) {
    // The frame has to go out in one send; a short count is treated as a failure and not
    // continued. MSG_NOSIGNAL turns a write to a dead helper into an error return, where SIGPIPE
    // would end the whole test program.
    auto frame = store::encodeFrame(store::request(op, std::move(fields)));
    if (!frame || send(fd_, frame->data(), frame->size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame->size()))
      return std::nullopt;
    // The buffer lives for one call only, which is enough because one request is outstanding at a
    // time and nothing is expected beyond its reply.
    std::string in;
    Message m;
    while (store::takeFrame(in, m) != store::FrameStatus::Complete) {
      pollfd p{fd_, POLLIN, 0};
      char buf[65536];
      // Five seconds of silence and a failed poll become -1 here, so they leave by the same path
      // as a read error or end of file.
      ssize_t n = poll(&p, 1, 5000) > 0 ? read(fd_, buf, sizeof buf) : -1;
      if (n <= 0) return std::nullopt;
      in.append(buf, static_cast<std::size_t>(n));
    }
    return m;
  }
  // The descriptor for the file service, which takes it over.
  int handOver() {
    // Setting fd_ to -1 passes on the ownership: the destructor no longer closes a descriptor that
    // now belongs to someone else. After this, call() on the helper fails.
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void kill() {
    // Makes a second call harmless, as when a test kills the helper and the destructor does it
    // again. It also keeps -1 from reaching the system call, where it would mean every process
    // this user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    // Waiting for the process also means that its end of the socket is closed when this returns,
    // so the next request meets a dead store and not a dying one.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  // -1 when there was no socket pair, or after handOver().
  int fd_ = -1;
};

// The stream between the program's end and the helper's, passed through as it is, with the
// requests that went through it counted.
class CountingRelay {
 public:
  // Takes over helperFd, which the destructor closes. The thread is started last, in the body,
  // because pass() uses mine_ and the members declared after thread_, and all of them must be
  // ready by then.
  explicit CountingRelay(int helperFd) : helper_(helperFd) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
    program_ = sv[0];
    mine_ = sv[1];
    thread_ = std::thread([this] { pass(); });
  }
  // The program's end must be closed first: the relay ends with it.
  ~CountingRelay() {
    // The join comes before the closes since the thread polls both descriptors until it ends.
    // Closed earlier, their numbers could be given to other files while it still used them.
    if (thread_.joinable()) thread_.join();
    close(mine_);
    close(helper_);
  }
  CountingRelay(const CountingRelay&) = delete;
  CountingRelay& operator=(const CountingRelay&) = delete;

  // The relay does not close this end. Whoever takes it must, or the destructor waits until pass()
  // has seen five seconds of silence.
  int programEnd() const { return program_; }
  // The requests so far, by their codes.
  std::vector<int> requests() {
    // Returned as a copy made under the lock, because pass() may be adding to the list on its own
    // thread.
    std::lock_guard<std::mutex> hold(mutex_);
    return requests_;
  }

 private:
  void pass() {
    // Holds the start of a request whose rest has not arrived. A frame split over two reads is
    // thus counted once, when it is complete, although its bytes were passed on at once.
    std::string sent;
    for (;;) {
      pollfd p[2] = {{mine_, POLLIN, 0}, {helper_, POLLIN, 0}};
      if (poll(p, 2, 5000) <= 0) return;
      char buf[65536];
      for (int side = 0; side < 2; ++side) {
        // A hang-up is reported in revents too, so a closed end gets to the read below, which
        // returns 0 and ends the relay.
        if (!p[side].revents) continue;
        const ssize_t n = read(p[side].fd, buf, sizeof buf);
        // Index 1 - side is the opposite end: what is read from the program goes to the helper and
        // the other way round. End of file, an error or a short write ends the relay.
        if (n <= 0 || write(p[1 - side].fd, buf, static_cast<std::size_t>(n)) != n) return;
        // Side 1 carries the replies, which are passed on but not counted.
        if (side == 1) continue;
        sent.append(buf, static_cast<std::size_t>(n));
        // The counting follows the forwarding, yet a program that has its reply finds the request
        // counted: the reply goes through this same thread, later in the loop.
        std::lock_guard<std::mutex> hold(mutex_);
        for (Message m; store::takeFrame(sent, m) == store::FrameStatus::Complete;) requests_.push_back(m.code);
      }
    }
  }

  int helper_;
  int program_ = -1, mine_ = -1;
  std::thread thread_;
  // Guards requests_, the one member that the thread and the test use at the same time.
  std::mutex mutex_;
  std::vector<int> requests_;
};

// A store of the test's own on `fd`: each request is answered with what `answer` makes of it,
// until the other end closes.
std::thread fakeStore(int fd, std::function<Message(const Message&)> answer) {
  // The thread does not close fd; that is left to the test. What `answer` refers to must live
  // until the thread is joined, and the join returns only once the other end is closed or a write
  // fails.
  return std::thread([fd, answer = std::move(answer)] {
    std::string in;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
      in.append(buf, static_cast<std::size_t>(n));
      // Requests sent ahead can arrive together in one read. Each complete frame is taken and
      // answered in the order it came.
      for (Message m; store::takeFrame(in, m) == store::FrameStatus::Complete;) {
        const auto reply = store::encodeFrame(answer(m));
        if (write(fd, reply->data(), reply->size()) < 0) return;
      }
    }
  });
}

// A store root, a session folder holding the connection folder 7 (current while the test runs),
// and the helper of one login on that root.
class StoreFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    me = myMenuName();
    // The skip leaves SetUp here, with oldCwd still empty, but TearDown runs all the same. That is
    // why it tests oldCwd before changing directory.
    if (!store::isPlainBaseName(me)) GTEST_SKIP() << "this login name cannot be a menu name";
    fs::create_directory(session.file("7"));
    oldCwd = fs::current_path();
    fs::current_path(session.file("7"));
  }
  void TearDown() override {
    // The program's end is closed before the helper is killed. The current directory is put back
    // while the session folder member still exists, as the test stands inside it.
    files.reset();
    helper.reset();
    if (!oldCwd.empty()) fs::current_path(oldCwd);
  }
  // The connection cordo starts for the login: Hello said, then handed to the program.
  StoreFiles& connect(const std::string& policy = "guarded") {
    // The old file service goes before its helper is replaced. A reference returned by an earlier
    // connect() is dead from here on, so a test that connects twice must take the new one.
    files.reset();
    helper = std::make_unique<Helper>(root.path(), policy);
    auto hello = helper->call(Op::Hello);
    EXPECT_TRUE(hello && hello->code == 0) << "the helper did not start";
    files = std::make_unique<StoreFiles>(helper->handOver(), session.path());
    return *files;
  }
  // Reads the disk directly, past the helper, so a test sees what the store really wrote and not
  // what it reports.
  std::string inStore(const std::string& name) { return readFileBytes(root.file(name)); }
  bool storeHas(const std::string& name) { return fs::exists(root.file(name)); }
  // Whether another process could take the user list's lock now.
  bool userListLockFree() {
    // flock belongs to the open file, not to the process, so opening the file anew makes this
    // probe compete as another process would. LOCK_NB gives the answer at once, and closing the
    // descriptor drops a lock that was won.
    int fd = open(root.file(".userlist.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    return free;
  }

  std::string me;
  TempFolder root{"store-files-root"};
  TempFolder session{"store-files-session"};
  fs::path oldCwd;
  std::unique_ptr<Helper> helper;
  std::unique_ptr<StoreFiles> files;
};

TEST_F(StoreFilesTest, ReadsAndWritesStoreFilesWholeAsPlainFilesDo) {
  StoreFiles& f = connect();
  ASSERT_TRUE(f.openForWriting("..\\" + me + ".A"));
  // writeFileText adds no line end, so the empty writeFileLine after it closes that line. The
  // number gets a space behind it, which the bytes expected below show as "-7 ".
  ASSERT_TRUE(f.writeFileLine("Title") && f.writeFileText("x, y") && f.writeFileLine("") && f.writeFileNumber(-7));
  EXPECT_FALSE(storeHas(me + ".A")) << "written only when closed";
  ASSERT_TRUE(f.closeAll());
  EXPECT_EQ(inStore(me + ".A"), "Title\r\nx, y\r\n-7 \r\n");

  // Found ignoring case, and read as the plain files read it.
  ASSERT_TRUE(f.openForReading("..\\" + toLowerAscii(me) + ".a"));
  std::string line, field;
  int n = 0;
  EXPECT_TRUE(f.readLine(line));
  EXPECT_EQ(line, "Title");
  EXPECT_TRUE(f.readField(field));
  EXPECT_EQ(field, "x");
  EXPECT_TRUE(f.readField(field));
  EXPECT_EQ(field, "y");
  EXPECT_TRUE(f.readNumber(n));
  EXPECT_EQ(n, -7);
  // readNumber stops after the 7 and leaves the space that was written behind it. The file is
  // therefore not at its end yet, and the next line read is a single space.
  EXPECT_FALSE(f.atEndOfFile());
  EXPECT_TRUE(f.readLine(line));
  EXPECT_EQ(line, " ");
  EXPECT_TRUE(f.atEndOfFile());
  EXPECT_FALSE(f.readLine(line));
  EXPECT_EQ(f.lastError(), FileError::EndOfFile);
  f.closeAll();

  EXPECT_TRUE(f.fileExists("..\\" + me + ".a"));
  EXPECT_FALSE(f.fileExists("..\\" + me + ".B"));
  EXPECT_FALSE(f.openForReading("..\\" + me + ".B"));
  EXPECT_EQ(f.lastError(), FileError::NotFound);

  ASSERT_TRUE(f.copyFile("..\\" + me + ".A", "..\\" + me + ".C"));
  EXPECT_EQ(inStore(me + ".C"), inStore(me + ".A"));
}

TEST_F(StoreFilesTest, RefusalsComeBackAsTheirFileErrors) {
  // Belongs to a name other than the login's, which is what the guarded policy refuses to have
  // changed.
  put(root.file("OTHER.MNU"), "theirs");
  StoreFiles& f = connect("guarded");
  const struct {
    std::string what;
    std::function<bool()> call;
    FileError error;
  } cases[] = {
      {"write another user's file",
       [&] { return f.openForWriting("..\\OTHER.MNU") && f.writeFileLine("mine") && f.closeAll(); },
       FileError::AccessDenied},
      {"delete another user's files", [&] { return f.deleteFiles("..\\OTHER.*"); }, FileError::AccessDenied},
      {"rename onto another user's name",
       [&] {
         // The source is made first, so the refusal can only come from the target name and not
         // from a missing file.
         put(root.file(me + ".Z"), "z");
         return f.renameFile("..\\" + me + ".Z", "..\\OTHER.Z");
       },
       FileError::AccessDenied},
      {"a name the store does not serve", [&] { return f.openForReading("..\\MUCHTOOLONG.MNU"); },
       FileError::AccessDenied},
      {"a pattern the store does not serve", [&] { return f.deleteFiles("..\\A B.*"); }, FileError::AccessDenied},
      {"delete what is not there", [&] { return f.deleteFiles("..\\" + me + ".Q*"); }, FileError::NotFound},
      {"rename what is not there", [&] { return f.renameFile("..\\" + me + ".Q", "..\\" + me + ".R"); },
       FileError::NotFound},
  };
  // The cases share one connection and run in order, so each also shows that the refusal before it
  // left the stream usable.
  for (const auto& c : cases) {
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(f.lastError(), c.error) << c.what;
  }
  EXPECT_EQ(inStore("OTHER.MNU"), "theirs");
  // The refused rename left its source where it was.
  EXPECT_TRUE(storeHas(me + ".Z"));
}

TEST_F(StoreFilesTest, ListsDeletesAndRenamesByDosNamesAndPatterns) {
  // Each file holds its own extension as its content, so a later read shows which file ended up
  // under which name.
  for (std::string ext : {".MNU", ".A", ".AB", ".B"}) put(root.file(me + ext), ext);
  put(root.file("OTHER.A"), "theirs");
  StoreFiles& f = connect("open");
  EXPECT_EQ(sorted(f.listFiles("..\\" + toLowerAscii(me) + ".a??")), sorted({me + ".A", me + ".AB"}));
  EXPECT_EQ(sorted(f.listFiles("..\\*.A")), sorted({me + ".A", "OTHER.A"}));

  // Onto an existing name nothing moves.
  EXPECT_FALSE(f.renameFile("..\\" + me + ".A", "..\\" + me + ".B"));
  EXPECT_EQ(f.lastError(), FileError::Exists);
  EXPECT_EQ(inStore(me + ".A"), ".A");
  EXPECT_EQ(inStore(me + ".B"), ".B");
  ASSERT_TRUE(f.renameFile("..\\" + me + ".A", "..\\" + me + ".C"));
  EXPECT_EQ(inStore(me + ".C"), ".A");
  EXPECT_FALSE(storeHas(me + ".A"));

  // A ? with a character after it needs a character of its own, so .?B takes .AB and leaves .B, as
  // the list below shows.
  ASSERT_TRUE(f.deleteFiles("..\\" + me + ".?B"));
  EXPECT_EQ(sorted(f.listFiles("..\\" + me + ".*")), sorted({me + ".B", me + ".C", me + ".MNU"}));
  ASSERT_TRUE(f.deleteFiles("..\\" + me + ".*"));
  EXPECT_EQ(f.listFiles("..\\" + me + ".*"), std::vector<std::string>{});
  EXPECT_TRUE(storeHas("OTHER.A"));
}

TEST_F(StoreFilesTest, TheUserListChangesUnderTheStoresHold) {
  put(root.file("USERLIST.MNU"), "ALICE\r\n");
  StoreFiles& f = connect("guarded");
  {
    // The lock's name is not opened as a file in the session folder. It is turned into the store's
    // hold on the user list, which is why the probe on the store root finds the lock taken.
    DosFiles::Lock lock = f.lockExclusive("..\\.userlist.lock");
    ASSERT_TRUE(lock.held());
    EXPECT_FALSE(userListLockFree());
    std::string line;
    ASSERT_TRUE(f.openForReading("..\\userlist.mnu"));
    ASSERT_TRUE(f.readLine(line));
    EXPECT_EQ(line, "ALICE");
    f.closeAll();
    ASSERT_TRUE(f.openForWriting("..\\userlist.mnu"));
    ASSERT_TRUE(f.writeFileLine("ALICE") && f.writeFileLine(me));
    ASSERT_TRUE(f.closeAll());
    // The hold ended with the write, while the lock object is still in scope. Its destructor then
    // has to cope with a hold that is already gone.
    EXPECT_TRUE(userListLockFree()) << "the write let go of the hold";
  }
  EXPECT_EQ(inStore("USERLIST.MNU"), "ALICE\r\n" + me + "\r\n");

  // A hold let go of without a write.
  {
    // The lock's name is recognised in any case, as file names are.
    DosFiles::Lock lock = f.lockExclusive("..\\.USERLIST.LOCK");
    ASSERT_TRUE(lock.held());
    EXPECT_FALSE(userListLockFree());
  }
  EXPECT_TRUE(userListLockFree());

  // A write without a hold takes one for itself; a change the store does not allow changes nothing.
  ASSERT_TRUE(f.openForWriting("..\\USERLIST.MNU"));
  // The new list holds the login alone and so would drop ALICE. The refusal shows only at
  // closeAll, since that is when the content goes to the store.
  ASSERT_TRUE(f.writeFileLine(me));
  EXPECT_FALSE(f.closeAll());
  EXPECT_EQ(f.lastError(), FileError::AccessDenied);
  EXPECT_EQ(inStore("USERLIST.MNU"), "ALICE\r\n" + me + "\r\n");
  EXPECT_TRUE(userListLockFree());

  // Other files of the root need no hold of their own.
  EXPECT_FALSE(f.lockExclusive("..\\" + me + ".MNU").held());
}

TEST_F(StoreFilesTest, AMillionNamesAreReadAndChangedOverTheStoreInManyFrames) {
  std::string list;
  // The names take 8,888,890 bytes: 5,888,890 digits, and a U, a CR and an LF for each of the
  // million lines. The reserve leaves room for the lines added later.
  list.reserve(11'000'000);
  for (int i = 0; i < 1'000'000; ++i) list += "U" + std::to_string(i) + "\r\n";
  // Makes sure the list cannot fit in a few frames. If the frame limit were raised far enough,
  // this test would no longer cover a transfer in parts, and it stops here to say so.
  ASSERT_GT(list.size(), std::size_t{store::kMaxFrameBytes} * 8);
  put(root.file("userlist.mnu"), list);
  StoreFiles& f = connect();
  // Reads to the end and closes the file, so the next open starts from a clean state.
  auto count = [&f] {
    std::size_t n = 0;
    std::string line;
    while (f.readLine(line)) ++n;
    f.closeAll();
    return n;
  };
  ASSERT_TRUE(f.openForReading("..\\userlist.mnu"));
  EXPECT_EQ(count(), 1'000'000u);

  // Read under the hold and written back with the login added, as registration does.
  {
    DosFiles::Lock hold = f.lockExclusive("..\\.userlist.lock");
    ASSERT_TRUE(f.openForReading("..\\userlist.mnu"));
    std::string whole, line;
    while (f.readLine(line)) whole += line + "\r\n";
    f.closeAll();
    // Checked before the write, so that a list damaged on the way in is not reported as a fault of
    // the way out.
    ASSERT_EQ(whole, list);
    ASSERT_TRUE(f.openForWriting("..\\userlist.mnu"));
    ASSERT_TRUE(f.writeFileText(whole) && f.writeFileLine(me));
    ASSERT_TRUE(f.closeAll()) << "the list was not written: " << f.lastErrorText();
  }
  EXPECT_EQ(inStore("userlist.mnu"), list + me + "\r\n");
  // And the stream is still in step: the next request gets its own answer.
  EXPECT_TRUE(f.fileExists("..\\userlist.mnu"));
}

TEST_F(StoreFilesTest, CopiesAUsersMenusToOneselfInOneStepAndToAnotherFileByFile) {
  const struct {
    std::string policy, from, to;
    std::vector<std::string> failed;
  } cases[] = {
      {"guarded", "BOB", me, {}},
      // File by file, and another user's files are for administrators of the guarded store.
      {"guarded", me, "ZED", {me + ".A", me + ".MNU"}},
      {"open", "BOB", "ZED", {}},
  };
  for (const auto& c : cases) {
    const std::string what = c.policy + " " + c.from + " to " + c.to;
    // Each case starts with an empty root, otherwise the menus copied by the case before would
    // already be there for the next target.
    for (auto& e : fs::directory_iterator(root.path()))
      if (e.is_regular_file()) fs::remove(e.path());
    put(root.file(c.from + ".MNU"), "main");
    put(root.file(c.from + ".A"), "sub");
    // Begins with the same letters as the source user. It must stay behind, because the whole name
    // before the dot has to match and not just its start.
    put(root.file(c.from + "X.MNU"), "not the same user");
    StoreFiles& f = connect(c.policy);
    // The result lists the source files that were not copied, so an empty list means success.
    EXPECT_EQ(sorted(f.copyUserFiles("..\\", c.from, c.to)), c.failed) << what;
    EXPECT_EQ(storeHas(c.to + ".MNU"), c.failed.empty()) << what;
    if (!c.failed.empty()) continue;
    EXPECT_EQ(inStore(c.to + ".MNU"), "main") << what;
    EXPECT_EQ(inStore(c.to + ".A"), "sub") << what;
    EXPECT_FALSE(storeHas(c.to + "X.MNU")) << what;
  }
  // Once the new user has a main menu the store copies over it no more, and that is said.
  put(root.file("BOB.MNU"), "main");
  put(root.file(me + ".MNU"), "mine");
  StoreFiles& f = connect("guarded");
  // A copy to oneself is one request and fails as a whole, so it is reported as a single pattern
  // and not file by file.
  EXPECT_EQ(f.copyUserFiles("..\\", "BOB", me), std::vector<std::string>{"BOB.*"});
  EXPECT_EQ(inStore(me + ".MNU"), "mine");
}

TEST_F(StoreFilesTest, TheStoreAnswersASecondHelloAsTheFirst) {
  // Built directly and not through connect(), which says Hello itself and then gives the raw
  // stream away.
  Helper h(root.path(), "guarded");
  auto first = h.call(Op::Hello);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->code, 0);
  EXPECT_EQ(h.call(Op::Hello), first);
  EXPECT_EQ(h.call(Op::MayActAs, {me}), store::okReply());
}

TEST_F(StoreFilesTest, AsksTheStoreWhoseMenusTheSessionMayWorkOn) {
  EXPECT_TRUE(connect("guarded").mayWorkOn(me));
  // Asks over the same guarded connection as the line above; the next connect() replaces it with
  // an open one.
  EXPECT_FALSE(files->mayWorkOn("OTHER"));
  EXPECT_TRUE(connect("open").mayWorkOn("OTHER"));
}

TEST_F(StoreFilesTest, TheLoginsOwnFilesStayInTheSessionFolder) {
  StoreFiles& f = connect();
  const struct {
    std::string cwd, name;
    // The name the store is asked for, with its case kept as written, or nullopt when the file is
    // handled on disk. From folder 7, ..\7\..\BOB.A comes down to BOB.A in the session folder and
    // so to the store, while ..\..\BOB.A climbs above that folder and does not.
    std::optional<std::string> store;
  } names[] = {
      {"", "user.mnu", std::nullopt},
      {"", "USER.MNU", std::nullopt},
      {"", ".whoami.lock", std::nullopt},
      {"", "Choice.Bat", std::nullopt},
      {"", ".\\7", std::nullopt},
      {"", "7", std::nullopt},
      {"", ".\\7\\ANY.MNU", std::nullopt},
      {"", "userlist.mnu", "userlist.mnu"},
      {"", ".\\BOB.A", "BOB.A"},
      {"7", "..\\BOB.A", "BOB.A"},
      {"7", "..\\7\\..\\BOB.A", "BOB.A"},
      {"7", "choice.bat", std::nullopt},
      {"7", "..\\CHOICE.BAT", std::nullopt},
      {"7", me + ".tmp", std::nullopt},
      {"7", "..\\..\\BOB.A", std::nullopt},
      {"7", session.file("BOB.A"), "BOB.A"},
  };
  for (const auto& n : names) {
    // An empty cwd stands for the session folder itself.
    fs::current_path(session.file(n.cwd));
    EXPECT_EQ(f.storeName(n.name), n.store) << n.cwd << " " << n.name;
  }

  // Start-up's and the hand-off's files with the store gone: none of them needed it.
  fs::current_path(session.path());
  // With the helper dead, a call below that went to the store by mistake would fail and show
  // itself.
  helper->kill();
  {
    DosFiles::Lock lock = f.lockExclusive(".whoami.lock");
    EXPECT_TRUE(lock.held());
    ASSERT_TRUE(f.openForWriting("user.mnu") && f.writeFileLine("captured") && f.closeAll());
    // The file was written as user.mnu, so files on disk are found ignoring case just as those in
    // the store are.
    ASSERT_TRUE(f.openForReading("USER.MNU"));
    f.closeAll();
    EXPECT_TRUE(f.deleteFiles("user.mnu"));
  }
  EXPECT_TRUE(f.makeDirectory(".\\8"));
  ASSERT_TRUE(f.changeDirectory(".\\8"));
  EXPECT_EQ(f.currentDirectory(), session.file("8"));
  ASSERT_TRUE(f.openForWriting("choice.bat", DosFiles::Sharing::OwnerOnly) && f.writeFileLine("cordo") && f.closeAll());
  ASSERT_TRUE(f.openForWriting(me + ".tmp", DosFiles::Sharing::OwnerOnly) && f.writeFileLine(me) && f.closeAll());
  EXPECT_EQ(readFileBytes(session.file("8/choice.bat")), "cordo\r\n");
  EXPECT_TRUE(f.renameFile(me + ".tmp", me + ".old"));
  EXPECT_TRUE(f.copyFile(me + ".old", me + ".new"));
  EXPECT_EQ(sorted(f.listFiles("*.*")), sorted({"choice.bat", me + ".new", me + ".old"}));
  // None of the files written above may have ended up in the store root.
  for (auto& e : fs::directory_iterator(root.path()))
    EXPECT_EQ(e.path().filename().string()[0], '.') << "only the store's own hidden files: " << e.path();
}

TEST_F(StoreFilesTest, AHelperThatKnowsNoLineSearchHasTheListReadInstead) {
  // A login's helper from before an upgrade: it answers Other to FindLine, and serves Read.
  int peer[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, peer), 0);
  const std::string list = "ANNA\r\n" + me + "\r\n";
  // The list is captured by value, so the thread needs nothing of the test's own but the socket.
  std::thread oldHelper = fakeStore(peer[1], [list](const Message& m) {
    return m.code == static_cast<std::uint8_t>(Op::Read) ? store::okReply({list}) : store::errorReply(store::ErrorKind::Other);
  });
  files = std::make_unique<StoreFiles>(peer[0], session.path());
  EXPECT_EQ(files->findLine("..\\userlist.mnu", me), DosFiles::LineSearch::Found);
  // Absent, and not Failed: after the refusal the answer comes from the list itself, read to its
  // end.
  EXPECT_EQ(files->findLine("..\\userlist.mnu", "ZED"), DosFiles::LineSearch::Absent);
  files.reset();  // closes the program's end: the old helper reads the end and stops
  oldHelper.join();
  close(peer[1]);
}

TEST_F(StoreFilesTest, AStoreThatIsGoneFailsEveryCallAtOnce) {
  put(root.file(me + ".MNU"), "menu");
  for (std::string how : {"killed", "garbled"}) {
    // Stays at -1 in the killed case, which has no peer of its own, so the close at the end of the
    // loop is passed over.
    int peer[2] = {-1, -1};
    if (how == "killed") {
      connect("open");
      helper->kill();
    } else {
      // A peer whose first reply cannot be a frame: its length is out of range.
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, peer), 0);
      files = std::make_unique<StoreFiles>(peer[0], session.path());
      // Written before anything is asked, so these bytes are what the first request finds in place
      // of its reply.
      ASSERT_EQ(write(peer[1], "\xff\xff\xff\xff", 4), 4);
    }
    StoreFiles& f = *files;
    const auto start = std::chrono::steady_clock::now();
    const std::string mine = "..\\" + me;
    const struct {
      std::string what;
      // True means the call succeeded. Calls with other results are turned to fit: an empty
      // listing counts as a failure, and so does a search that ends in Failed.
      std::function<bool()> call;
    } calls[] = {
        {"read", [&] { return f.openForReading(mine + ".MNU"); }},
        {"write", [&] { return f.openForWriting(mine + ".B") && f.writeFileLine("x") && f.closeAll(); }},
        {"write again", [&] { return f.openForWriting(mine + ".B"); }},
        {"exists", [&] { return f.fileExists(mine + ".MNU"); }},
        {"list", [&] { return !f.listFiles(mine + ".*").empty(); }},
        {"delete", [&] { return f.deleteFiles(mine + ".*"); }},
        {"rename", [&] { return f.renameFile(mine + ".MNU", mine + ".X"); }},
        {"copy", [&] { return f.copyFile(mine + ".MNU", mine + ".X"); }},
        {"lock", [&] { return f.lockExclusive("..\\.userlist.lock").held(); }},
        {"user list", [&] { return f.openForWriting("..\\userlist.mnu") && f.closeAll(); }},
        {"act as", [&] { return f.mayWorkOn(me); }},
        {"copy a user", [&] { return f.copyUserFiles("..\\", me, "ZED").empty(); }},
        {"find a line", [&] { return f.findLine(mine + ".MNU", "menu") != DosFiles::LineSearch::Failed; }},
    };
    for (const auto& c : calls) {
      EXPECT_FALSE(c.call()) << how << ": " << c.what;
      EXPECT_EQ(f.lastError(), FileError::Other) << how << ": " << c.what;
    }
    // The limit is for all thirteen calls together, so none of them can have waited out a reply
    // time of several seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << how;
    EXPECT_EQ(inStore(me + ".MNU"), "menu") << how;
    files.reset();
    if (peer[1] >= 0) close(peer[1]);
  }
}

// --- The flows over the store ----------------------------------------------------------------------

// The scripted console's menu root is the session folder; the root's files live in a store.
class StoreFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    me = myMenuName();
    if (!store::isPlainBaseName(me)) GTEST_SKIP() << "this login name cannot be a menu name";
    helper = std::make_unique<Helper>(root.path(), "guarded");
    ASSERT_TRUE(helper->call(Op::Hello));
    // The scripted console's root serves as the session folder. t.con and con thus share one
    // terminal and one folder on disk, and differ in where the root's menu files are kept.
    files = std::make_unique<StoreFiles>(helper->handOver(), t.root());
    con = std::make_unique<Console>(t.term, t.clock, t.music, *files, t.runner, t.passwords);
    s.owner = me;
    s.server = "ACCT1";
    s.connection = 7;
  }
  std::string inStore(const std::string& name) { return readFileBytes(root.file(name)); }
  bool storeHas(const std::string& name) { return fs::exists(root.file(name)); }

  std::string me;
  testing::ScriptedConsole t;  // current directory: its folder 7
  TempFolder root{"store-flow-root"};
  std::unique_ptr<Helper> helper;
  std::unique_ptr<StoreFiles> files;
  // Built on *files, and so declared after it: members are destroyed in reverse order, and the
  // console goes before the file service, which goes before the helper.
  std::unique_ptr<Console> con;
  MenuSession s;
};

TEST_F(StoreFlowTest, AMenuIsMadeCompletedAndWrittenAsOnPlainFiles) {
  // The same flows on plain files in the session folder give the bytes to expect.
  MenuSession plain = s;
  // Each flow finds no menu file and makes one, t.con in the session folder and con in the store.
  // The two results are then compared byte for byte.
  readMenuFile(t.con, plain);
  readMenuFile(*con, s);
  ASSERT_TRUE(storeHas(me + ".MNU"));
  EXPECT_EQ(inStore(me + ".MNU"), t.readFile(me + ".MNU"));

  // A menu without its colour lines is completed in the store.
  put(root.file(me + ".MNU"), testing::menuFileBytes({{"Mail", "", "mutt"}}, "", false));
  t.writeFile(me + ".MNU", testing::menuFileBytes({{"Mail", "", "mutt"}}, "", false));
  readMenuFile(t.con, plain);
  readMenuFile(*con, s);
  EXPECT_EQ(s.slot(1).description, "Mail");
  EXPECT_EQ(inStore(me + ".MNU"), t.readFile(me + ".MNU"));

  // The same item is put into both sessions, so the files written from them must again be equal.
  s.slot(2) = plain.slot(2) = MenuItem{"Editor", "C:\\tmp", "vi"};
  ASSERT_TRUE(writeMenuFile(t.con, plain));
  ASSERT_TRUE(writeMenuFile(*con, s));
  EXPECT_EQ(inStore(me + ".MNU"), t.readFile(me + ".MNU"));
}

TEST_F(StoreFlowTest, ARegistrationCopiesTheChosenMenusAndAddsTheUserUnderTheHold) {
  put(root.file("USERLIST.MNU"), "BOB\r\nANNA\r\n");
  put(root.file("BOB.MNU"), testing::menuFileBytes({{"Bob's", "", "true"}}));
  put(root.file("BOB.A"), testing::menuFileBytes({{"Sub", "", "true"}}, "Title"));
  // The choice of 2 has to lead to BOB, whose menus are compared below, although BOB is the first
  // line of the list file.
  t.term.key(keys::Enter).type("2").key(keys::Enter);
  ASSERT_EQ(testing::runFlow([&] { runRegistryCheck(*con, s); }), Outcome::Returned);
  // The list is written back sorted with the new name in its place, so the expected text depends
  // on the login that runs the test.
  std::vector<std::string> expected{"ANNA", "BOB", me};
  std::sort(expected.begin(), expected.end());
  std::string list;
  for (const auto& n : expected) list += n + "\r\n";
  EXPECT_EQ(inStore("USERLIST.MNU"), list);
  EXPECT_EQ(inStore(me + ".MNU"), inStore("BOB.MNU"));
  EXPECT_EQ(inStore(me + ".A"), inStore("BOB.A"));
  EXPECT_EQ(con->screen().rowText(1, 1, 19), "Creating user . . .");
  EXPECT_EQ(con->screen().rowText(2, 1, 20), std::string(20, ' ')) << "nothing said it could not be copied";
}

TEST_F(StoreFlowTest, AUserFarDownAListOfAMillionIsFoundWithoutTheListCrossing) {
  std::string list;
  list.reserve(11'000'000);
  for (int i = 0; i < 1'000'000; ++i) list += "U" + std::to_string(i) + "\r\n";
  put(root.file("USERLIST.MNU"), list + me + "\r\n");
  using LineSearch = DosFiles::LineSearch;
  // The login stands on the very last line, so the search has to go through the whole list to find
  // it.
  EXPECT_EQ(files->findLine("..\\userlist.mnu", me), LineSearch::Found);
  // One past the last name, U999999. U100000 is in the list and is the beginning of this name, so
  // a match on part of a line would show here.
  EXPECT_EQ(files->findLine("..\\userlist.mnu", "U1000000"), LineSearch::Absent);
  // A file that is not there gives Failed with NotFound, which a caller can tell from a list that
  // was read and lacks the name.
  EXPECT_EQ(files->findLine("..\\" + me + ".X", me), LineSearch::Failed);
  EXPECT_EQ(files->lastError(), FileError::NotFound);
  // The registered login starts without a registration and the list stays as it was.
  ASSERT_EQ(testing::runFlow([&] { runRegistryCheck(*con, s); }), Outcome::Returned);
  EXPECT_EQ(con->screen().rowText(1, 1, 14), std::string(14, ' ')) << "no list of current users shown";
  EXPECT_EQ(inStore("USERLIST.MNU"), list + me + "\r\n");
  // Under the hold the list read for the change is searched where it is.
  DosFiles::Lock hold = files->lockExclusive("..\\.userlist.lock");
  ASSERT_TRUE(hold.held());
  EXPECT_EQ(files->findLine("..\\USERLIST.MNU", "U999999"), LineSearch::Found);
}

TEST_F(StoreFlowTest, StartUpCapturesInTheSessionFolderAndReadsTheMenusFromTheStore) {
  // The login is already on the list, so start-up goes to the menu without a registration.
  put(root.file("USERLIST.MNU"), me + "\r\n");
  put(root.file(me + ".MNU"), testing::menuFileBytes({{"Mail", "", "mutt"}}));
  t.networkCommand("whoami", "echo 'You are user " + toLowerAscii(me) + " attached to server ACCT1, connection 8.'");
  // Start-up begins in the session's root and enters the connection folder by itself; the
  // fixture's console stood in folder 7.
  fs::current_path(t.root());
  s = MenuSession{};
  ASSERT_EQ(testing::runFlow([&] { startProgram(*con, s); }), Outcome::ScriptEnded);  // at the main menu
  EXPECT_EQ(s.owner, me);
  EXPECT_EQ(s.connection, 8);
  EXPECT_EQ(con->screen().rowText(6, 9, 4), "Mail");
  EXPECT_EQ(fs::current_path(), t.root() + "/8");
  EXPECT_TRUE(t.exists(".whoami.lock"));
  EXPECT_FALSE(t.exists("user.mnu"));
  // Names beginning with a dot are left out, because the store keeps hidden files of its own in
  // the root.
  std::vector<std::string> plain;
  for (auto& e : fs::directory_iterator(root.path()))
    if (e.path().filename().string()[0] != '.') plain.push_back(e.path().filename());
  EXPECT_EQ(sorted(plain), sorted({"USERLIST.MNU", me + ".MNU"}));
}

TEST(StoreChannelTest, RequestsSentAheadAreAnsweredWhenAskedInTurnAndDroppedOtherwise) {
  // A peer that answers each request with its first field, and notes what it was asked.
  const auto askedOf = [](const std::vector<std::string>& sentAhead, const std::vector<std::string>& asked,
                          std::vector<std::string>& answers) {
    int peer[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, peer), 0);
    std::vector<std::string> seen;
    // The lambda writes to `seen` without a lock. That works because the list is read only after
    // the join.
    std::thread store = fakeStore(peer[1], [&seen](const Message& m) {
      seen.push_back(m.fields.at(0));
      return store::okReply({"answer to " + m.fields.at(0)});
    });
    {
      // While this copy is open the peer sees no end of file, and whatever is left unread in the
      // stream can still be found after the channel is gone.
      const int kept = dup(peer[0]);  // cordo's copy of the stream, which outlives the program's
      {
        StoreChannel channel(peer[0]);
        // Sent without waiting for replies. Their answers gather in the stream until a call asks
        // for them in the same order, or until the channel drops them.
        for (const auto& name : sentAhead) channel.sendAhead(store::request(Op::Read, {name}));
        for (const auto& name : asked) {
          auto reply = channel.call(store::request(Op::Read, {name}));
          answers.push_back(reply && reply->fields.size() == 1 ? reply->fields[0] : "no answer");
        }
      }
      // Nothing the program sent ahead is left in the stream for the next run to take.
      char c;
      // With MSG_DONTWAIT, -1 means that the stream is open and empty. A reply left behind would
      // give 1, so the channel must have read the unused answers before it closed.
      EXPECT_EQ(recv(kept, &c, 1, MSG_DONTWAIT), -1);
      close(kept);
    }
    close(peer[1]);
    store.join();
    return seen;
  };
  using Names = std::vector<std::string>;
  // `seen` shows when a request had to be sent again. With A and B ahead, asking for B first does
  // not match the A at the front: both answers are dropped and B goes out once more, giving A, B,
  // B.
  const struct {
    const char* what;
    Names ahead, asked, seen;
  } cases[] = {
      {"asked in turn", {"A", "B"}, {"A", "B"}, {"A", "B"}},
      {"asked in turn, then another", {"A", "B"}, {"A", "B", "C"}, {"A", "B", "C"}},
      {"another asked first", {"A", "B"}, {"C", "A"}, {"A", "B", "C", "A"}},
      {"the second asked first", {"A", "B"}, {"B"}, {"A", "B", "B"}},
      {"one asked, one never", {"A", "B"}, {"A"}, {"A", "B"}},
      {"none asked", {"A"}, {}, {"A"}},
  };
  for (const auto& c : cases) {
    Names answers;
    EXPECT_EQ(askedOf(c.ahead, c.asked, answers), c.seen) << c.what;
    Names expected;
    for (const auto& name : c.asked) expected.push_back("answer to " + name);
    EXPECT_EQ(answers, expected) << c.what;
  }
}

TEST_F(StoreFlowTest, TheStartsFirstRequestsGoAheadOfItAndAWrongGuessCostsOnlyItsAnswer) {
  put(root.file("USERLIST.MNU"), me + "\r\n");
  put(root.file(me + ".MNU"), testing::menuFileBytes({{"Mail", "", "mutt"}, {"Tools", "", "SUB-MENU"}}));
  put(root.file(me + ".B"), testing::menuFileBytes({{"Editor", "", "vi"}}, "Tools"));
  t.networkCommand("whoami", "echo 'You are user " + toLowerAscii(me) + " attached to server ACCT1, connection 8.'");
  const std::string colours = " 7 \r\n 1 \r\n 7 \r\n 7 \r\n 7 \r\n 0 \r\n";
  const struct {
    const char* what;
    std::string state;  // the place the last run left; none when empty
    std::optional<std::string> guess;  // the menu file sent ahead, else the one the state gives
    std::string firstItem;
    // A right guess costs the two requests sent ahead and no more. A wrong one adds a single Read,
    // since the search of the user list sent with it is still used.
    std::vector<int> requests;
  } cases[] = {
      {"the main menu", "", std::nullopt, "Mail", {int(Op::FindLine), int(Op::Read)}},
      {"back on a sub-menu", me + "\r\nB\r\n 1 \r\n" + colours, std::nullopt, "Editor",
       {int(Op::FindLine), int(Op::Read)}},
      {"a wrong guess", me + "\r\nB\r\n 1 \r\n" + colours, me + ".MNU", "Editor",
       {int(Op::FindLine), int(Op::Read), int(Op::Read)}},
  };
  for (const auto& c : cases) {
    Helper login(root.path(), "guarded");
    ASSERT_TRUE(login.call(Op::Hello));
    // Sits between the program and the helper, so it counts what really crosses the stream,
    // including requests whose answers are thrown away.
    CountingRelay relay(login.handOver());
    fs::current_path(t.root());
    fs::create_directories(t.root() + "/8");
    // The lines are the owner, the menu's path and the highlighted item, then the colours. Path B
    // leads to the owner's .B file, whose first item is Editor.
    if (!c.state.empty()) t.writeFile("8/" + me + ".tmp", c.state);
    files = std::make_unique<StoreFiles>(relay.programEnd(), t.root());
    con = std::make_unique<Console>(t.term, t.clock, t.music, *files, t.runner, t.passwords);
    // Has to come before startProgram, which uses up the state file. startingMenuFile works out
    // from that file which menu will be wanted, B here, or the main menu when there is none.
    files->expectStart(me, c.guess ? *c.guess : startingMenuFile(*files, me, 8));
    s = MenuSession{};
    ASSERT_EQ(testing::runFlow([&] { startProgram(*con, s); }), Outcome::ScriptEnded) << c.what;
    EXPECT_EQ(con->screen().rowText(6, 9, c.firstItem.size()), c.firstItem) << c.what;
    EXPECT_EQ(relay.requests(), c.requests) << c.what;
    // Both must go before the loop body ends. The relay's destructor waits for the program's end
    // to close, and `files` holds that end; the console is built on `files` and so goes first.
    con.reset();
    files.reset();
  }
}

TEST(StoreChannelTest, AReplySlowInComingHasTheScreenShownFirst) {
  // The peer answers only once the program has been told the reply is slow: without that call
  // the request would wait out the whole reply time and fail.
  int peer[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, peer), 0);
  // Atomic because the test's thread raises it while the peer's thread waits on it.
  std::atomic<int> told{0};
  std::thread store = fakeStore(peer[1], [&told](const Message&) {
    while (told == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return store::okReply({"late"});
  });
  {
    StoreChannel channel(peer[0]);
    channel.onSlowReply([&told] { ++told; });
    auto reply = channel.call(store::request(Op::Read, {"A"}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->fields, std::vector<std::string>{"late"});
    // Told once for the reply, however long it took after that.
    EXPECT_EQ(told, 1);
  }
  close(peer[1]);
  store.join();
}

}  // namespace
}  // namespace corridor
