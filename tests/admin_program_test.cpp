// corridor-admin itself, run as an administrator would run it, against a development store over a
// temporary root: every action, what it leaves in the root, and the one line of every refusal.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "protected_menus.h"
#include "scripted_console.h"
#include "temp_folder.h"

namespace corridor {
namespace {

namespace fs = std::filesystem;
using testing::readFileBytes;

// A full path, because execve does not search PATH.
const std::string kAdmin = CORRIDOR_BUILD_DIR "/corridor-admin";

// The outcome of one run. A status of -1 means that the program did not exit by itself, for
// instance because a signal ended it.
struct Ran {
  int status = -1;
  std::string out, err;
};

// The bytes that add writes for a user whose menus are copied from nobody: 78 empty lines, each
// ended by CR LF.
std::string emptyMainMenu() {
  std::string menu;
  for (int i = 0; i < 78; ++i) menu += "\r\n";
  return menu;
}

// Every test starts from a fresh root with two users: ANNA with a main menu and the sub-menu B,
// BOB with a main menu only. The program runs as a separate process, so a test sees just its exit
// status, its two outputs and the files it leaves.
class AdminProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    root = folder.file("root");
    fs::create_directory(root);
    fs::permissions(root, fs::perms::owner_all);
    // The group of whoever runs the tests serves as the administrators' group, so that the runs
    // are admitted on any host without special accounts. The name is copied at once because
    // getgrgid returns storage that later calls may overwrite.
    const group* own = getgrgid(getgid());
    ASSERT_NE(own, nullptr);
    adminGroup = own->gr_name;
    put("userlist.mnu", "ANNA\r\nBOB\r\n");
    put("ANNA.MNU", testing::menuFileBytes({{"Anna's mail", "C:\\home\\anna", "mutt"}}));
    put("ANNA.B", testing::menuFileBytes({{"Tools", "", "top"}}, "Anna's tools"));
    put("BOB.MNU", testing::menuFileBytes({{"Bob's", "", "true"}}));
  }

  // corridor-admin with `args`, on the temporary root, in a bare environment of its own.
  Ran admin(const std::vector<std::string>& args, const std::string& group = "", const std::string& input = "") {
    // This is the whole environment of the child; nothing is inherited from the test run. An empty
    // `group` stands for the runner's own group.
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "CORDO_ROOT=" + root, "CORDO_POLICY=guarded",
                                    "CORDO_ADMIN_GROUP=" + (group.empty() ? adminGroup : group)};
    // The three files lie beside the root, not in it, so they never show up in plainFiles. Output
    // goes to files rather than pipes, so the child cannot block on a full pipe while the parent
    // waits for it.
    const std::string out = folder.file("out"), err = folder.file("err"), in = folder.file("in");
    // The unnamed stream is closed at the end of this statement, so the input is complete on disk
    // before the child opens it.
    std::ofstream(in, std::ios::binary) << input;
    pid_t pid = fork();
    if (pid == 0) {
      int i = open(in.c_str(), O_RDONLY), o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
          e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // _exit leaves the child without running exit handlers or flushing buffers copied from the
      // test process, which would print pending test output twice.
      if (i < 0 || o < 0 || e < 0 || dup2(i, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
      std::vector<std::string> all{kAdmin};
      all.insert(all.end(), args.begin(), args.end());
      // The arrays hold pointers into the strings of `all` and `env`, so neither vector may change
      // from here until execve. Both arrays must end with a null pointer.
      std::vector<char*> argv, envp;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      for (auto& v : env) envp.push_back(v.data());
      envp.push_back(nullptr);
      execve(kAdmin.c_str(), argv.data(), envp.data());
      // Reached only when execve fails, for example because the program was not built; the tests
      // then see status 127.
      _exit(127);
    }
    int status = 0;
    // The outputs are read only after the child has ended, when nothing more can be written to
    // them.
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFileBytes(out), readFileBytes(err)};
  }

  // Sets mode 0600 whatever the umask is, because the store's check reports another mode on a menu
  // file as a finding.
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(root + "/" + name, std::ios::binary) << bytes;
    fs::permissions(root + "/" + name, fs::perms::owner_read | fs::perms::owner_write);
  }
  std::string get(const std::string& name) { return readFileBytes(root + "/" + name); }
  bool has(const std::string& name) { return fs::exists(root + "/" + name); }
  // Leaves out names that begin with a dot, such as .owners, .defaults and .userlist.lock. The
  // store's own records may therefore come and go without upsetting a comparison of the menu
  // files.
  std::set<std::string> plainFiles() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(root))
      if (e.path().filename().string()[0] != '.') names.insert(e.path().filename().string());
    return names;
  }

  // The record the store makes for whoever runs the tests.
  static std::string ownRecord() {
    // A login eva with the user number 1000 gives "EVA 1000" and a line feed. The cast matters
    // because toupper is undefined for a negative char.
    std::string login = getpwuid(getuid())->pw_name;
    for (char& c : login) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return login + " " + std::to_string(getuid()) + "\n";
  }

  testing::TempFolder folder{"corridor-admin"};
  std::string root, adminGroup;
};

// The steps build on one another: each starts from the users and files that the step before left,
// so their order matters.
TEST_F(AdminProgram, ListsAddsCopiesAndRemovesUsers) {
  Ran r = admin({"list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "ANNA\nBOB\n");

  // The name is given in small letters and stored in capitals, both in the file name and in the
  // list.
  r = admin({"add", "carol"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(get("CAROL.MNU"), emptyMainMenu());
  EXPECT_EQ(get("userlist.mnu"), "ANNA\r\nBOB\r\nCAROL\r\n");

  // AARON goes to the front of the list, which shows that it is sorted again and not merely
  // appended to.
  r = admin({"add", "Aaron", "--copy-from", "anna"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(get("AARON.MNU"), get("ANNA.MNU"));
  EXPECT_EQ(get("AARON.B"), get("ANNA.B"));
  EXPECT_EQ(get("userlist.mnu"), "AARON\r\nANNA\r\nBOB\r\nCAROL\r\n");

  // A copy over a user's menus is asked for by name, and leaves none of the old ones behind.
  put("BOB.C", "Bob's own sub-menu\r\n");
  r = admin({"copy", "ANNA", "BOB"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "corridor-admin: BOB has menus already; --replace replaces them\n");
  // BOB.C has no counterpart among ANNA's files, so overwriting alone would leave it; replacing
  // has to delete it as well.
  r = admin({"copy", "ANNA", "BOB", "--replace"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(get("BOB.MNU"), get("ANNA.MNU"));
  EXPECT_EQ(get("BOB.B"), get("ANNA.B"));
  EXPECT_FALSE(has("BOB.C"));

  // The two files are AARON.MNU and AARON.B, both made by the copy from ANNA above.
  r = admin({"remove", "aaron"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "removed user AARON and 2 menu files\n");
  EXPECT_FALSE(has("AARON.MNU"));
  EXPECT_FALSE(has("AARON.B"));
  EXPECT_EQ(get("userlist.mnu"), "ANNA\r\nBOB\r\nCAROL\r\n");
  EXPECT_EQ(plainFiles(), (std::set<std::string>{"ANNA.B", "ANNA.MNU", "BOB.B", "BOB.MNU", "CAROL.MNU", "userlist.mnu"}));
}

// Every refusal is one line on standard error, a status other than 0, and nothing changed.
TEST_F(AdminProgram, RefusesBadNamesUnknownUsersAndBadUsageInOneLine) {
  // Gives the "add lone" case its ground: a main menu whose owner is missing from the list.
  put("LONE.MNU", "no entry\r\n");
  // Status 1 means that the action was understood but refused, status 2 that the command line
  // itself was wrong. `line` may be just a part of the message.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string line;
  } cases[] = {
      {{"add", "a/b"}, 1, "\"a/b\" is no user name"},
      {{"add", "TOOLONGNAME"}, 1, "\"TOOLONGNAME\" is no user name"},
      {{"add", "userlist"}, 1, "\"userlist\" is no user name"},
      {{"add", "../x"}, 1, "\"../x\" is no user name"},
      {{"add", "anna"}, 1, "ANNA is a user already"},
      {{"add", "lone"}, 1, "LONE has menu files but no entry in the user list"},
      {{"add", "dan", "--copy-from", "nobody"}, 1, "unknown user NOBODY"},
      {{"remove", "nobody"}, 1, "unknown user NOBODY"},
      {{"copy", "nobody", "anna"}, 1, "unknown user NOBODY"},
      {{"copy", "anna", "nobody"}, 1, "unknown user NOBODY"},
      {{"copy", "anna", "ANNA"}, 1, "onto themselves"},
      {{"default", "nobody"}, 1, "unknown user NOBODY"},
      {{"export", "nobody", "-"}, 1, "unknown user NOBODY"},
      {{"import", "/nonexistent/file"}, 1, "/nonexistent/file: No such file or directory"},
      {{"adopt", "/nonexistent/dir"}, 1, "/nonexistent/dir: No such file or directory"},
      {{}, 2, "no action given"},
      {{"frob"}, 2, "unknown action \"frob\""},
      {{"add"}, 2, "wrong number of operands for add"},
      {{"list", "extra"}, 2, "wrong number of operands for list"},
      {{"remove", "anna", "--replace"}, 2, "remove takes no option --replace"},
      {{"add", "dan", "--copy-from"}, 2, "--copy-from needs a user name"},
      {{"default", "anna", "--none"}, 2, "wrong number of operands for default"},
  };
  // Taken after LONE.MNU is put there and compared after every case, so a case that changes
  // something is named itself rather than a later one.
  const std::set<std::string> before = plainFiles();
  const std::string list = get("userlist.mnu");
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    Ran r = admin(c.args);
    EXPECT_EQ(r.status, c.status) << shown;
    EXPECT_EQ(r.err.rfind("corridor-admin: ", 0), 0u) << shown << r.err;
    EXPECT_NE(r.err.find(c.line), std::string::npos) << shown << r.err;
    // Together with the prefix check this proves a single line: one line feed, and the program's
    // name at the very front.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << r.err;
    EXPECT_EQ(plainFiles(), before) << shown;
    EXPECT_EQ(get("userlist.mnu"), list) << shown;
  }
}

// Another session's hold on the list is waited for, then named; nothing is made meanwhile. A
// first use of the store, which records its caller under the same lock, is refused the same way.
TEST_F(AdminProgram, AHeldUserListIsWaitedForThenRefusedClearly) {
  // Two roots are needed: in `recorded` the caller has used the store before, while `fresh` has
  // never seen them and must still write their record.
  testing::TempFolder recorded{"corridor-admin-recorded"};
  fs::copy(root, recorded.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const std::string fresh = root;
  root = recorded.path();
  // This run makes the caller's record and so has to come before the lock is taken.
  ASSERT_EQ(admin({"list"}).status, 0);
  // Returns the descriptor because the lock lasts as long as it is open. A flock belongs to one
  // opening of the file, so a program that opens the lock file anew conflicts with it even as a
  // child of this process.
  const auto hold = [](const std::string& dir) {
    int lock = open((dir + "/.userlist.lock").c_str(), O_RDWR | O_CREAT, 0600);
    EXPECT_EQ(flock(lock, LOCK_EX), 0);
    return lock;
  };
  const int held = hold(root), heldFresh = hold(fresh);

  Ran r = admin({"add", "dan"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "corridor-admin: locking the user list: the user list is locked by another session (waited 10 "
            "seconds); try again later\n");
  // `has` looks in the root set last, which is still `recorded` here.
  EXPECT_FALSE(has("DAN.MNU")) << "nothing is made while the list is another's";
  root = fresh;
  // A mere list needs no lock for itself; it is the recording of a new caller that runs into the
  // held one.
  r = admin({"list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("locked by another session"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

  // Closing the descriptors releases the locks. The same add then succeeds, so the refusal left
  // nothing behind that blocks a second try.
  close(held);
  close(heldFresh);
  root = recorded.path();
  r = admin({"add", "dan"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(get("userlist.mnu"), "ANNA\r\nBOB\r\nDAN\r\n");
  root = fresh;
}

TEST_F(AdminProgram, TheStoreRefusesACallerOutsideTheAdministratorsGroup) {
  // A group the store does not count this user a member of, by the same reading it makes.
  const passwd* me = getpwuid(getuid());
  ASSERT_NE(me, nullptr);
  std::vector<gid_t> groups(256);
  // On entry n is the room in the array, on return the number of groups found. With more than 256
  // groups the call gives -1 and the assertion stops the test.
  int n = static_cast<int>(groups.size());
  ASSERT_GE(getgrouplist(me->pw_name, me->pw_gid, groups.data(), &n), 0);
  // Only the first n entries were filled. The rest are still zero and would wrongly count group 0
  // as one of ours.
  const std::set<gid_t> mine(groups.begin(), groups.begin() + n);
  std::string other;
  setgrent();
  while (const group* g = getgrent())
    if (!mine.count(g->gr_gid) && other.empty()) other = g->gr_name;
  endgrent();
  if (other.empty()) GTEST_SKIP() << "every group of this host is ours";
  // One action that only reads, one that writes and one that repairs: membership is asked for
  // before all three.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"list"}, {"add", "dan"}, {"check", "--repair"}}) {
    Ran r = admin(args, other);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, "corridor-admin: only members of the menu store's administrators' group may use corridor-admin\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(has("DAN.MNU"));
}

// An export is text a person can read, and reads back byte for byte: protected slots, colours,
// blanks at the ends of lines, a last line without its line end.
TEST_F(AdminProgram, ExportsAndImportsMenusExactly) {
  // The menu is written by the menu writer in a scripted console and its bytes are then carried
  // into the root, so the export meets a file in the form the writer really produces.
  testing::ScriptedConsole t;
  ASSERT_TRUE(testing::writeMenuThroughWriter(t, "ANNA", "MNU", {{"Mail", "C:\\home\\anna", "mutt"}}, true));
  put("ANNA.MNU", t.readFile("ANNA.MNU"));
  put("ANNA.C", "no line end at the end \\ | x");
  const std::string protectedMenu = get("ANNA.MNU");
  // Makes sure that the file begins with the byte 0x1D; the search for "|\x1D" in the export below
  // depends on it.
  ASSERT_EQ(protectedMenu[0], '\x1d');

  Ran r = admin({"export", "anna", folder.file("anna.txt")});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string text = readFileBytes(folder.file("anna.txt"));
  // The export holds a user's menus, so it is readable and writable by its owner alone, like the
  // menu files.
  EXPECT_EQ(fs::status(folder.file("anna.txt")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // The line feed at the front of the searched text means that at least one line comes before the
  // heading; the reader accepts such comment lines.
  EXPECT_NE(text.find("\ncorridor-menus 1\nuser ANNA\nfile ANNA.B\n|Anna's tools|\n|Tools|\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\n| 7 |\n"), std::string::npos);
  // The backslash is doubled but the bar inside the line stays as it is, since only the first and
  // last bar delimit. The missing line end is told by the closing words instead of "end".
  EXPECT_NE(text.find("\nfile ANNA.C\n|no line end at the end \\\\ | x|\nend without line end\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\nfile ANNA.MNU\n|\\x1D"), std::string::npos);

  // Standard output gives the same text; imported as another user, then exported again.
  r = admin({"export", "ANNA", "-"});
  EXPECT_EQ(r.out, text);
  // Only the part before the dot changes: ANNA.B becomes DORA.B with the same bytes. The new user
  // also enters the list.
  r = admin({"import", folder.file("anna.txt"), "--as", "dora"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* ext : {"MNU", "B", "C"}) EXPECT_EQ(get(std::string("DORA.") + ext), get(std::string("ANNA.") + ext)) << ext;
  EXPECT_EQ(get("userlist.mnu"), "ANNA\r\nBOB\r\nDORA\r\n");

  // Back into an emptied store under its own name, from standard input.
  ASSERT_EQ(admin({"remove", "anna"}).status, 0);
  // The empty second argument keeps the usual group; the third is what the program reads from
  // standard input for "-".
  r = admin({"import", "-"}, "", text);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(get("ANNA.MNU"), protectedMenu);
  EXPECT_EQ(get("ANNA.C"), "no line end at the end \\ | x");
  // The second export equals the first, so nothing was lost or reordered by the way out and back.
  EXPECT_EQ(admin({"export", "ANNA", "-"}).out, text);

  r = admin({"import", folder.file("anna.txt")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "corridor-admin: ANNA has menus already; --replace replaces them\n");
  std::ofstream(folder.file("bad.txt")) << "corridor-menus 1\nuser ANNA\nfile ANNA.MNU\nno bars\nend\n";
  r = admin({"import", folder.file("bad.txt")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "corridor-admin: " + folder.file("bad.txt") + ": line 4: a line of a file stands between bars\n");
  EXPECT_EQ(get("ANNA.MNU"), protectedMenu);
}

// The choice is kept in .defaults as one name and a line feed. Without that file no defaults are
// named, so removing the named user has to remove it.
TEST_F(AdminProgram, NamesTheDefaultMenusAndForgetsThemWithTheirUser) {
  EXPECT_EQ(admin({"default"}).out, "no default menus are named\n");
  Ran r = admin({"default", "bob"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(get(".defaults"), "BOB\n");
  EXPECT_EQ(admin({"default"}).out, "BOB\n");
  EXPECT_EQ(admin({"list"}).out, "ANNA\nBOB  (default menus)\n");
  ASSERT_EQ(admin({"remove", "bob"}).status, 0);
  EXPECT_FALSE(has(".defaults"));
  ASSERT_EQ(admin({"default", "anna"}).status, 0);
  // Gives up the choice while ANNA stays a user, unlike the removal of BOB above.
  ASSERT_EQ(admin({"default", "--none"}).status, 0);
  EXPECT_EQ(admin({"default"}).out, "no default menus are named\n");
}

TEST_F(AdminProgram, ChecksAndRepairsAStore) {
  put("BOB.MNU", get("BOB.MNU"));
  // Mode 0600 with reading for others added is the 0604 that the check reports.
  fs::permissions(root + "/BOB.MNU", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  // Several faults at once: a line ended by LF alone, names out of order, ANNA twice, GHOST
  // without files and HALF without a main menu.
  put("userlist.mnu", "BOB\nANNA\r\nGHOST\r\nANNA\r\nHALF\r\n");
  put("HALF.B", "a sub-menu whose main menu is gone\r\n");
  put("LONE.MNU", "a main menu without an entry\r\n");
  put("ODD.F", "a sub-menu of nobody\r\n");
  put("ANNA.MNU.tmp-12345", "a writer's temporary");
  put("notes.text", "no name the store serves");
  // Leaves the access time alone and sets the modification time back one hour. Age is what
  // separates a stray temporary from one still being written, so the file tmp-98 below keeps its
  // present time.
  const timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root + "/ANNA.MNU.tmp-12345").c_str(), old, 0), 0);
  fs::create_directory(root + "/.tmp");
  put(".tmp/BOB.MNU.tmp-99", "stray");
  ASSERT_EQ(utimensat(AT_FDCWD, (root + "/.tmp/BOB.MNU.tmp-99").c_str(), old, 0), 0);
  put(".tmp/ANNA.B.tmp-98", "being written");
  // The number 4000000000 fits an unsigned 32-bit user number but is expected to belong to no
  // account on the host.
  put(".owners", "ANNA 4000000000\nthis is no record\n");
  put(".defaults", "GHOST\n");

  Ran r = admin({"check"});
  EXPECT_EQ(r.status, 1);
  const std::vector<std::string> found = {
      "stray temporary .tmp/BOB.MNU.tmp-99",
      "stray temporary ANNA.MNU.tmp-12345",
      "stray entry notes.text (no name the store serves); left as it is",
      "BOB.MNU has mode 0604 (wanted 0600)",
      "the user list names ANNA more than once",
      "the user list names GHOST, who has no menus",
      "LONE has a main menu but no entry in the user list",
      "the default menus are GHOST's, who has no main menu",
      ".owners line 1: ANNA belongs to account 4000000000, which is gone, and ANNA's menus are still there; left as it is",
      ".owners line 2 is no owner record",
      "files of ODD belong to no user (no main menu, no entry in the user list); left as it is",
      "the user list names HALF, who has sub-menus but no main menu; left as it is",
  };
  // Each finding is looked for by itself, so their order is left open here. The added line feed
  // makes sure that the message ends where expected.
  for (const std::string& line : found) EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r.out;
  EXPECT_EQ(get("userlist.mnu"), "BOB\nANNA\r\nGHOST\r\nANNA\r\nHALF\r\n") << "a check alone changes nothing";

  r = admin({"check", "--repair"});
  EXPECT_EQ(r.status, 1) << "what cannot be repaired is left, and said";
  EXPECT_NE(r.out.find("repaired: the user list names GHOST, who has no menus\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("repaired: BOB.MNU has mode 0604"), std::string::npos) << r.out;
  // ANNA stands once, GHOST is dropped, LONE is added and the rest is sorted. HALF stays because
  // there are still sub-menus under that name.
  EXPECT_EQ(get("userlist.mnu"), "ANNA\r\nBOB\r\nHALF\r\nLONE\r\n");
  EXPECT_EQ(fs::status(root + "/BOB.MNU").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(get("BOB.MNU"), testing::menuFileBytes({{"Bob's", "", "true"}}));
  EXPECT_FALSE(has("ANNA.MNU.tmp-12345"));
  EXPECT_FALSE(has(".tmp/BOB.MNU.tmp-99"));
  EXPECT_TRUE(has(".tmp/ANNA.B.tmp-98")) << "a young temporary may be a write under way";
  EXPECT_FALSE(has(".defaults"));
  // The administrator's own record, made by the store when they first came, stays.
  const std::string mine = ownRecord();
  // The unreadable second line is gone. ANNA's record stays although its account is gone, because
  // her menus still exist.
  EXPECT_EQ(get(".owners"), "ANNA 4000000000\n" + mine);
  EXPECT_TRUE(has("notes.text"));
  EXPECT_TRUE(has("ODD.F"));

  // Now the output is compared as a whole: just the four findings that a repair leaves alone may
  // remain, in this order.
  r = admin({"check"});
  EXPECT_EQ(r.out,
            "stray entry notes.text (no name the store serves); left as it is\n"
            "the user list names HALF, who has sub-menus but no main menu; left as it is\n"
            "files of ODD belong to no user (no main menu, no entry in the user list); left as it is\n"
            ".owners line 1: ANNA belongs to account 4000000000, which is gone, and ANNA's menus are still there; "
            "left as it is\n");
  // Once ANNA's menus are gone, so is the record that kept her name for the old account.
  ASSERT_EQ(admin({"remove", "anna"}).status, 0);
  fs::remove(root + "/notes.text");
  fs::remove(root + "/ODD.F");
  ASSERT_EQ(admin({"remove", "half"}).status, 0);
  // The first run with status 0: the leftovers have been cleared by hand, and the repair can drop
  // ANNA's record.
  r = admin({"check", "--repair"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(get(".owners"), mine);
  EXPECT_EQ(admin({"check"}).out, "the store is in order\n");
  // A folder in the place of the file is reported but not removed.
  fs::create_directory(root + "/.defaults");
  EXPECT_EQ(admin({"check"}).out, "the store's .defaults is not a regular file; left as it is\n");
}

TEST_F(AdminProgram, AdoptsTheUsersAndMenusOfAnOldRoot) {
  const std::string old = folder.file("old");
  fs::create_directories(old + "/5");
  // The old root's list has its name in capitals, unlike the store's, and must be found all the
  // same. EVE is listed without a menu file of her own, while frank.mnu has no entry.
  std::ofstream(old + "/USERLIST.MNU", std::ios::binary) << "CAROL\r\nEVE\r\n";
  std::ofstream(old + "/CAROL.MNU", std::ios::binary) << testing::menuFileBytes({{"Carol's", "", "ls"}});
  std::ofstream(old + "/CAROL.A", std::ios::binary) << testing::menuFileBytes({{"Sub", "", "ls"}}, "A");
  std::ofstream(old + "/frank.mnu", std::ios::binary) << testing::menuFileBytes({{"Frank's", "", "ls"}});
  std::ofstream(old + "/5/choice.bat", std::ios::binary) << "@echo off\r\n";
  std::ofstream(old + "/5/CAROL.tmp", std::ios::binary) << "CAROL\r\nMNU\r\n";
  // If the link were followed, EVE would receive a copy of ANNA's menus from the store.
  fs::create_symlink(root + "/ANNA.MNU", old + "/EVE.MNU");
  std::ofstream(old + "/BOB.MNU", std::ios::binary) << "the old root's Bob\r\n";

  // One conflict refuses the whole adoption: CAROL clashes with nobody, yet nothing of hers is
  // taken over.
  Ran r = admin({"adopt", old});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "corridor-admin: these users have menus in the store already: BOB; --replace replaces them\n");
  EXPECT_FALSE(has("CAROL.MNU"));

  fs::remove(old + "/BOB.MNU");
  r = admin({"adopt", old});
  EXPECT_EQ(r.status, 0) << r.err;
  // The users are CAROL, EVE and FRANK; the files are CAROL.MNU, CAROL.A and frank.mnu. What lies
  // in the folder 5 is not counted.
  EXPECT_EQ(r.out, "adopted 3 users and 3 menu files from " + old + "\n");
  EXPECT_EQ(get("CAROL.MNU"), readFileBytes(old + "/CAROL.MNU"));
  EXPECT_EQ(get("CAROL.A"), readFileBytes(old + "/CAROL.A"));
  // The user's name is put into capitals, but the extension keeps its small letters.
  EXPECT_EQ(get("FRANK.mnu"), readFileBytes(old + "/frank.mnu"));
  EXPECT_FALSE(has("EVE.MNU")) << "a link is never followed";
  EXPECT_EQ(get("userlist.mnu"), "ANNA\r\nBOB\r\nCAROL\r\nEVE\r\nFRANK\r\n");
  EXPECT_TRUE(fs::exists(old + "/CAROL.MNU")) << "the old root is left as it was";
  EXPECT_EQ(admin({"adopt", root}).err, "corridor-admin: " + root + " is the store's own root\n");
}

}  // namespace
}  // namespace corridor
