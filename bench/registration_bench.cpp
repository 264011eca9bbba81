// The registration of a new user on a menu root of 10,000 users (or BENCH_USERS): the whole flow
// (list read, sorted and shown, the empty main menu made, the list read again, changed and written
// under its lock), and the list change alone, against reading, sorting and writing the same list
// plainly in C++ (with the same replace-by-rename and flush to disk) and against sort(1) writing it
// to a file.
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>

#include "../tests/scripted_console.h"
#include "bench_support.h"
#include "host/store_files.h"
#include "store_client.h"
#include "users/user_registry.h"

using namespace corridor::bench;
using corridor::testing::readFileBytes;

namespace {

// BENCH_USERS sets the size of the list (default 10,000); every user has a menu up to 100,000.
int users() {
  const char* n = std::getenv("BENCH_USERS");
  const int given = n ? std::atoi(n) : 0;
  return given > 1 ? given : 10000;
}
constexpr int Runs = 51;
const std::string NewUser = "NEWCOMER";

// The baseline: what any program would do to add a name to a sorted list file safely.
void plainReadSortWrite(const fs::path& list) {
  std::vector<std::string> names;
  {
    std::ifstream in(list, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) names.push_back(line);
    }
  }
  names.push_back(NewUser);
  std::sort(names.begin(), names.end());
  const fs::path tmp = list.string() + ".new";
  {
    std::ofstream out(tmp, std::ios::binary);
    for (const auto& n : names) out << n << "\r\n";
  }
  int fd = ::open(tmp.c_str(), O_RDONLY);
  ::fsync(fd);
  ::close(fd);
  fs::rename(tmp, list);
}

}  // namespace

int main() {
  const int Users = users();
  MenuRoot root(Users, Users > 100000 ? 100000 : -1);
  const fs::path list = fs::path(root.path()) / "userlist.mnu";
  const std::string original = readFileBytes(list);
  fs::create_directories(fs::path(root.path()) / "1");
  const fs::path oldCwd = fs::current_path();
  fs::current_path(fs::path(root.path()) / "1");

  corridor::testing::FakeClock clock;
  corridor::testing::ScriptedTerminal term(clock);
  corridor::testing::RecordingSink sink;
  corridor::MusicPlayer music(sink);
  corridor::HostFiles files;
  corridor::ShellCommandRunner runner(BuildDir + "/network");
  corridor::SodiumPasswordHasher passwords;
  corridor::Console con(term, clock, music, files, runner, passwords);

  // The same registration through the menu store, as the menu program makes it under cordo: the
  // helper over the same root, the program in a connection folder of a session folder.
  corridor::testing::TempFolder session("corridor-bench-session");
  fs::create_directories(fs::path(session.path()) / "1");
  storetest::StoreProcess store(BuildDir + "/network/corridor-store",
                                {"--root", root.path(), "--fd", "3", "--policy", "open"});
  if (!store.call(corridor::store::Op::Hello)) {
    std::fprintf(stderr, "registration_bench: the store helper did not answer\n");
    return 1;
  }
  corridor::StoreFiles storeFiles(dup(store.fd()), session.path());
  corridor::Console storeCon(term, clock, music, storeFiles, runner, passwords);

  auto reset = [&] {
    std::ofstream(list, std::ios::binary) << original;
    fs::remove(fs::path(root.path()) / (NewUser + ".MNU"));
  };

  std::vector<double> flow, change, plain, sortCommand, stored;
  const std::string sortLine = "LC_ALL=C sort -o '" + (fs::path(root.path()) / "sorted.out").string() + "' '" +
                               list.string() + "'";
  for (int i = 0; i < Runs; ++i) {
    // Interleaved, so the machine's moods fall on all alike.
    reset();
    corridor::MenuSession s;
    s.owner = NewUser;
    s.server = "BENCH";
    term.key(corridor::keys::Enter).key(corridor::keys::Enter);  // accept, start with an empty menu
    auto t0 = std::chrono::steady_clock::now();
    corridor::runRegistryCheck(con, s);
    flow.push_back(secondsSince(t0));

    reset();
    t0 = std::chrono::steady_clock::now();
    corridor::changeUserList(con, [](std::vector<std::string>& names) { names.push_back(NewUser); });
    change.push_back(secondsSince(t0));

    reset();
    fs::current_path(fs::path(session.path()) / "1");
    corridor::MenuSession viaStore;
    viaStore.owner = NewUser;
    viaStore.server = "BENCH";
    term.key(corridor::keys::Enter).key(corridor::keys::Enter);
    t0 = std::chrono::steady_clock::now();
    corridor::runRegistryCheck(storeCon, viaStore);
    stored.push_back(secondsSince(t0));
    fs::current_path(fs::path(root.path()) / "1");
    if (readFileBytes(list).find(NewUser + "\r\n") == std::string::npos) {
      std::fprintf(stderr, "registration_bench: the store did not register the new user\n");
      return 1;
    }

    reset();
    t0 = std::chrono::steady_clock::now();
    plainReadSortWrite(list);
    plain.push_back(secondsSince(t0));

    reset();
    t0 = std::chrono::steady_clock::now();
    if (std::system(sortLine.c_str()) != 0) {
      std::fprintf(stderr, "registration_bench: sort failed\n");
      return 1;
    }
    sortCommand.push_back(secondsSince(t0));
  }
  // The registration must have done its work, or the figures mean nothing.
  reset();
  corridor::MenuSession s;
  s.owner = NewUser;
  term.key(corridor::keys::Enter).key(corridor::keys::Enter);
  corridor::runRegistryCheck(con, s);
  const std::string after = readFileBytes(list);
  if (after.size() != original.size() + NewUser.size() + 2 || after.find(NewUser + "\r\n") == std::string::npos) {
    std::fprintf(stderr, "registration_bench: the list does not hold the new user\n");
    return 1;
  }
  fs::current_path(oldCwd);

  const double f = median(flow), c = median(change), p = median(plain), q = median(sortCommand);
  std::printf("registration of a new user, %d users: %.2f ms (median of %d)\n", Users, f * 1e3, Runs);
  std::printf("  of which the locked read, change and write of the list: %.2f ms\n", c * 1e3);
  const double r = median(stored);
  std::printf("the same registration through the menu store:         %.2f ms, store/plain files %.2f\n", r * 1e3,
              r / f);
  std::printf("plain C++ read, std::sort, write and rename (baseline): %.2f ms\n", p * 1e3);
  std::printf("sort(1) of the list into a file (second baseline):     %.2f ms\n", q * 1e3);
  std::printf("ratio registration/plain: %.2f   list change/plain: %.2f   registration/sort(1): %.2f\n", f / p, c / p,
              f / q);
  return 0;
}
