// DosFiles over the guarded menu store: store names become requests, everything else is the
// session folder's, through the plain host files.
#include "host/store_files.h"

#include "host/store_channel.h"

#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "common/ascii.h"

namespace corridor {

using store::ErrorKind;
using store::Message;
using store::Op;

namespace {

// Names of the menu root that belong to this login alone, never to the store.
constexpr std::string_view kLocalNames[] = {"USER.MNU", ".WHOAMI.LOCK", "CHOICE.BAT"};
constexpr std::string_view kUserListLock = ".userlist.lock";

constexpr struct {
  ErrorKind kind;
  FileError error;
} kErrors[] = {
    {ErrorKind::NotFound, FileError::NotFound},
    {ErrorKind::AccessDenied, FileError::AccessDenied},
    {ErrorKind::Exists, FileError::Exists},
    {ErrorKind::Other, FileError::Other},
    // A name the store will not serve is refused like a file without rights, never taken for a
    // missing one: a flow makes a missing menu file anew.
    {ErrorKind::BadName, FileError::AccessDenied},
};

FileError errorOf(const Message& reply) {
  if (auto kind = store::errorKindOf(reply))
    for (const auto& e : kErrors)
      if (e.kind == *kind) return e.error;
  return FileError::Other;
}

bool isLocalName(std::string_view leaf) {
  for (std::string_view n : kLocalNames)
    if (equalsIgnoringAsciiCase(leaf, n)) return true;
  return false;
}

bool isUserList(std::string_view name) { return equalsIgnoringAsciiCase(name, store::kUserListName); }

}  // namespace

namespace {

// The hold on the user list that ListLock took; let go of unless ListWrite already did.
struct UserListHold final : DosFiles::Lock::Handle {
  UserListHold(std::shared_ptr<StoreChannel> channel, unsigned hold) : channel(std::move(channel)), hold(hold) {}
  ~UserListHold() override {
    if (!channel->listHeld || channel->hold != hold) return;
    channel->listHeld = false;
    channel->heldList.clear();
    if (!channel->call(store::request(Op::ListUnlock))) { /* the store lets go at the end anyway */ }
  }
  std::shared_ptr<StoreChannel> channel;
  unsigned hold;
};

}  // namespace

StoreFiles::StoreFiles(int storeFd, const std::string& sessionFolder)
    : store_(std::make_shared<StoreChannel>(storeFd)) {
  char resolved[PATH_MAX];
  // The current directory comes back resolved, so the folder it is compared with must be too.
  sessionFolder_ = ::realpath(sessionFolder.c_str(), resolved) ? std::string(resolved) : sessionFolder;
  local_.setSessionFolder(sessionFolder_);
}

void StoreFiles::expectStart(std::string_view owner, std::string_view menuFile) {
  // The user list as the registry check spells it.
  store_->sendAhead(store::request(Op::FindLine, {std::string(store::kNewUserListName), std::string(owner)}));
  store_->sendAhead(store::request(Op::Read, {std::string(menuFile)}));
}

void StoreFiles::onSlowReply(std::function<void()> called) { store_->onSlowReply(std::move(called)); }

// A file still being written lands under its name, as it would at a close.
StoreFiles::~StoreFiles() { closeAll(); }

std::optional<std::string> StoreFiles::storeName(std::string_view name) const {
  std::string text(name);
  for (char& c : text)
    if (c == '\\') c = '/';
  namespace fs = std::filesystem;
  fs::path path(text);
  if (path.is_relative()) {
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return std::nullopt;
    path = fs::path(cwd) / path;
  }
  path = path.lexically_normal();
  if (!path.has_filename() || path.parent_path() != sessionFolder_) return std::nullopt;
  std::string leaf = path.filename();
  if (isLocalName(leaf)) return std::nullopt;
  // The connection folders: digits, so no other spelling names them.
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::nullopt;
  return leaf;
}

std::optional<std::vector<std::string>> StoreFiles::ask(Op op, std::vector<std::string> fields) {
  std::optional<Message> reply = store_->call(store::request(op, std::move(fields)));
  if (!reply) {
    fail(FileError::Other);
    return std::nullopt;
  }
  if (reply->code != static_cast<std::uint8_t>(store::Reply::Ok)) {
    fail(errorOf(*reply));
    return std::nullopt;
  }
  return std::move(reply->fields);
}

const std::string* StoreFiles::sessionOwner() {
  // cordo said Hello for the login; asking again only repeats the answer.
  if (!owner_) {
    auto fields = ask(Op::Hello);
    if (fields && fields->size() == 2) owner_ = (*fields)[0];
  }
  return owner_ ? &*owner_ : nullptr;
}

bool StoreFiles::openForReading(std::string_view name) {
  closeAll();
  auto sn = storeName(name);
  if (!sn) return local(local_.openForReading(name));
  std::string content;
  if (store_->listHeld && isUserList(*sn)) {
    // Read already, under the hold: a second read could only say the same.
    content = store_->heldList;
  } else {
    auto fields = ask(Op::Read, {*sn});
    if (!fields) return false;
    if (fields->size() != 1) return fail(FileError::Other);
    content = std::move((*fields)[0]);
  }
  file_ = StoreFile{FileBuffer::forReading(std::move(content)), *sn};
  error_ = FileError::None;
  return true;
}

bool StoreFiles::openForWriting(std::string_view name, Sharing sharing) {
  closeAll();
  auto sn = storeName(name);
  if (!sn) return local(local_.openForWriting(name, sharing));
  // The store decides who may write it at the close; a connection known dead fails now.
  if (store_->broken()) return fail(FileError::Other);
  file_ = StoreFile{FileBuffer::forWriting(), *sn};
  error_ = FileError::None;
  return true;
}

bool StoreFiles::writeUserList(const std::string& content) {
  // Outside a hold the write takes the lock for itself, so that it still replaces the list whole.
  if (!store_->listHeld && !askOk(Op::ListLock)) return false;
  store_->listHeld = false;
  store_->heldList.clear();
  if (askOk(Op::ListWrite, {content})) return true;
  // A write that never reached the store left the hold in place.
  const FileError why = error_;
  if (!store_->broken() && !askOk(Op::ListUnlock)) { /* the store lets go when the hold is idle */ }
  return fail(why);
}

bool StoreFiles::closeAll() {
  bool ok = local(local_.closeAll());
  if (!file_) return ok;
  StoreFile f = std::move(*file_);
  file_.reset();
  if (!f.buffer.writing()) return ok;
  if (isUserList(f.name)) return writeUserList(f.buffer.data()) && ok;
  return askOk(Op::Write, {f.name, f.buffer.data()}) && ok;
}

bool StoreFiles::readLine(std::string& line) {
  return file_ ? result(file_->buffer.readLine(line)) : local(local_.readLine(line));
}
bool StoreFiles::readField(std::string& field) {
  return file_ ? result(file_->buffer.readField(field)) : local(local_.readField(field));
}
bool StoreFiles::readNumber(int& value) {
  return file_ ? result(file_->buffer.readNumber(value)) : local(local_.readNumber(value));
}
bool StoreFiles::atEndOfFile() const { return file_ ? file_->buffer.atEnd() : local_.atEndOfFile(); }

bool StoreFiles::writeFileLine(std::string_view text) {
  return file_ ? result(file_->buffer.writeLine(text)) : local(local_.writeFileLine(text));
}
bool StoreFiles::writeFileText(std::string_view text) {
  return file_ ? result(file_->buffer.writeText(text)) : local(local_.writeFileText(text));
}
bool StoreFiles::writeFileNumber(int n) {
  return file_ ? result(file_->buffer.writeNumber(n)) : local(local_.writeFileNumber(n));
}

std::vector<std::string> StoreFiles::listFiles(std::string_view pattern) {
  auto sn = storeName(pattern);
  if (!sn) return local_.listFiles(pattern);
  auto names = ask(Op::List, {*sn});
  return names ? std::move(*names) : std::vector<std::string>{};
}

bool StoreFiles::deleteFiles(std::string_view pattern) {
  auto sn = storeName(pattern);
  if (!sn) return local(local_.deleteFiles(pattern));
  return askOk(Op::Delete, {*sn});
}

// A file moves or is copied between the store and the session folder in no flow; such a name pair
// is refused rather than half served.
bool StoreFiles::renameFile(std::string_view from, std::string_view to) {
  auto src = storeName(from), dst = storeName(to);
  if (!src && !dst) return local(local_.renameFile(from, to));
  if (!src || !dst) return fail(FileError::Other);
  return askOk(Op::Rename, {*src, *dst});
}

bool StoreFiles::copyFile(std::string_view from, std::string_view to) {
  auto src = storeName(from), dst = storeName(to);
  if (!src && !dst) return local(local_.copyFile(from, to));
  if (!src || !dst) return fail(FileError::Other);
  auto content = ask(Op::Read, {*src});
  if (!content) return false;
  if (content->size() != 1) return fail(FileError::Other);
  return askOk(Op::Write, {*dst, std::move((*content)[0])});
}

bool StoreFiles::fileExists(std::string_view name) {
  auto sn = storeName(name);
  if (!sn) return local_.fileExists(name);
  auto fields = ask(Op::Exists, {*sn});
  if (!fields) return false;
  if (fields->size() == 1 && (*fields)[0] == "1") return true;
  return fail(FileError::NotFound);
}

bool StoreFiles::makeDirectory(std::string_view path) { return local(local_.makeDirectory(path)); }
bool StoreFiles::changeDirectory(std::string_view path) { return local(local_.changeDirectory(path)); }
std::string StoreFiles::currentDirectory() const { return local_.currentDirectory(); }

DosFiles::Lock StoreFiles::lockExclusive(std::string_view name) {
  auto sn = storeName(name);
  if (!sn) return local_.lockExclusive(name);
  // The store keeps every other file whole by itself; only the user list's read-change-write
  // needs a hold across requests. One hold covers a lock taken inside it.
  if (!equalsIgnoringAsciiCase(*sn, kUserListLock) || store_->listHeld) return Lock{};
  auto fields = ask(Op::ListLock);
  if (!fields || fields->size() != 1) return Lock{};
  store_->listHeld = true;
  store_->heldList = std::move((*fields)[0]);
  return Lock{std::make_unique<UserListHold>(store_, ++store_->hold)};
}

std::vector<std::string> StoreFiles::copyUserFiles(std::string_view dir, std::string_view from, std::string_view to) {
  const std::string d(dir), source(from);
  if (!storeName(d + source + ".*")) return DosFiles::copyUserFiles(dir, from, to);
  const std::vector<std::string> allFailed{source + ".*"};
  // A new user's own menus are copied by the store in one step.
  if (const std::string* me = sessionOwner(); me && equalsIgnoringAsciiCase(to, *me))
    return askOk(Op::CopyUser, {source}) ? std::vector<std::string>{} : allFailed;
  // For another user: file by file, which the store allows administrators and the open store.
  auto names = ask(Op::List, {source + ".*"});
  if (!names) return allFailed;
  std::vector<std::string> failed;
  for (const std::string& name : *names) {
    const std::string_view ext = store::extensionOf(name);
    const std::string target = std::string(to) + (ext.empty() ? "" : "." + std::string(ext));
    if (!copyFile(d + name, d + target)) failed.push_back(name);
  }
  return failed;
}

bool StoreFiles::mayWorkOn(std::string_view owner) { return askOk(Op::MayActAs, {std::string(owner)}); }

std::string StoreFiles::defaultMenuOwner(std::string_view dir) {
  if (!storeName(std::string(dir) + "X")) return DosFiles::defaultMenuOwner(dir);
  auto fields = ask(Op::Defaults);
  return fields && fields->size() == 1 ? (*fields)[0] : std::string();
}

DosFiles::LineSearch StoreFiles::findLine(std::string_view name, std::string_view line) {
  auto sn = storeName(name);
  // A file of the session folder, or the list already read under the hold: looked through here.
  if (!sn || (store_->listHeld && isUserList(*sn))) return DosFiles::findLine(name, line);
  closeAll();
  auto fields = ask(Op::FindLine, {*sn, std::string(line)});
  // A login's helper started before an upgrade answers Other to a request it does not know, while
  // every restart after an item runs the new menu program: the file is read here then.
  if (!fields)
    return error_ == FileError::Other && !store_->broken() ? DosFiles::findLine(name, line) : LineSearch::Failed;
  if (fields->size() != 1 || ((*fields)[0] != "1" && (*fields)[0] != "0")) {
    fail(FileError::Other);
    return LineSearch::Failed;
  }
  error_ = FileError::None;
  return (*fields)[0] == "1" ? LineSearch::Found : LineSearch::Absent;
}

}  // namespace corridor
