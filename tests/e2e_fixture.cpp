/*
 * Builds the tree a test runs in, lets the two virtual hooks fill it, then starts cordo with
 * settings that point there. The folders must exist before the hooks run, because write creates no
 * parent folder. A test may still replace a script or menu between SetUp and startCordo.
 */
#include "e2e_fixture.h"

#include "file_bytes.h"

#include <filesystem>
#include <fstream>

namespace corridor::testing {

namespace fs = std::filesystem;

void CordoFixture::SetUp() {
  fs::create_directories(dir_ + "/root");
  fs::create_directories(dir_ + "/net");
  fs::create_directories(dir_ + "/run");
  fs::permissions(dir_ + "/run", fs::perms::owner_all);
  writeNetwork();
  writeMenus();
}

void CordoFixture::writeNetwork() {
  whoami("ALICE");
  script("net/logout", "true");
}

void CordoFixture::write(const std::string& rel, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are on file before
  // script changes the mode. A failed open goes unreported.
  std::ofstream(dir_ + "/" + rel, std::ios::binary) << bytes;
}

std::string CordoFixture::read(const std::string& rel) {
  return readFileBytes(dir_ + "/" + rel);
}

void CordoFixture::script(const std::string& rel, const std::string& body) {
  write(rel, "#!/bin/sh\n" + body + "\n");
  // Replaces the whole mode, giving 0700.
  fs::permissions(dir_ + "/" + rel, fs::perms::owner_all);
}

bool CordoFixture::exists(const std::string& rel) { return fs::exists(dir_ + "/" + rel); }

void CordoFixture::whoami(const std::string& user) {
  script("net/whoami", "echo 'You are user " + user + " attached to server ACCT1, connection 7.'");
}

std::unique_ptr<PtySession> CordoFixture::startCordo(const CordoRun& run) {
  PtyOptions o;
  // The session folder in the test's own runtime folder, and a home that is the test's too, so
  // that no run ever touches the real ones.
  o.env = {{"CORDO_ROOT", dir_ + "/root"}, {"CORDO_NETWORK", dir_ + "/net"}, {"CORDO_AUDIO", run.audio},
           {"CORDO_GRAPHICS", run.graphics}, {"XDG_RUNTIME_DIR", dir_ + "/run"}, {"HOME", dir_}};
  o.env.insert(o.env.end(), run.env.begin(), run.env.end());
  // A prefix of {"faketime", "-f", "+0 x20"} yields faketime -f "+0 x20" <build>/cordo, then
  // run.args.
  std::vector<std::string> argv = run.prefix;
  argv.push_back(CORRIDOR_BUILD_DIR "/cordo");
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  return std::make_unique<PtySession>(argv, o);
}

}  // namespace corridor::testing
