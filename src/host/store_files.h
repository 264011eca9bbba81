// DosFiles over the guarded menu store: what the program takes for its menu root is the session
// folder, a folder of the user's own. The files directly in that root (the user list, every user's
// menu files) are the store's, reached through requests on the connection cordo holds for the
// login; the who-am-I capture and its lock, choice.bat, the connection folders and everything in
// them stay files of the session folder. A user named CHOICE has a sub-menu file CHOICE.BAT that is
// taken for the local batch: that one name is lost to them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/store_protocol.h"
#include "host/host_files.h"

namespace corridor {

class StoreChannel;

class StoreFiles : public DosFiles {
 public:
  // Takes over `storeFd`, one end of the store's stream socket on which Hello has been answered.
  // `sessionFolder` is the host directory the program knows as its menu root.
  StoreFiles(int storeFd, const std::string& sessionFolder);
  ~StoreFiles() override;

  FileError lastError() const override { return error_; }

  using DosFiles::openForWriting;
  bool openForReading(std::string_view name) override;
  bool openForWriting(std::string_view name, Sharing sharing) override;
  bool closeAll() override;

  bool readLine(std::string& line) override;
  bool readField(std::string& field) override;
  bool readNumber(int& value) override;
  bool atEndOfFile() const override;

  bool writeFileLine(std::string_view text) override;
  bool writeFileText(std::string_view text) override;
  bool writeFileNumber(int n) override;

  std::vector<std::string> listFiles(std::string_view pattern) override;
  bool deleteFiles(std::string_view pattern) override;
  bool renameFile(std::string_view from, std::string_view to) override;
  bool copyFile(std::string_view from, std::string_view to) override;
  bool fileExists(std::string_view name) override;
  bool makeDirectory(std::string_view path) override;
  bool changeDirectory(std::string_view path) override;
  std::string currentDirectory() const override;

  Lock lockExclusive(std::string_view name) override;

  std::vector<std::string> copyUserFiles(std::string_view dir, std::string_view from, std::string_view to) override;
  bool mayWorkOn(std::string_view owner) override;
  std::string defaultMenuOwner(std::string_view dir) override;
  LineSearch findLine(std::string_view name, std::string_view line) override;

  // The first requests of a run's start for the session's menu name `owner`, sent ahead so that the
  // helper answers them while the start does its own work: the user list looked through for the
  // name, then the menu file `menuFile` (the store's name). A start that asks something else
  // first drops their answers.
  void expectStart(std::string_view owner, std::string_view menuFile);

  // Called before a wait for a reply the store is slow to give (the program shows its screen then);
  // none when empty.
  void onSlowReply(std::function<void()> called);

  // The store's name for a DOS name the program builds, when the store keeps that file; nullopt
  // for a file of the session folder.
  std::optional<std::string> storeName(std::string_view name) const;

 private:
  struct StoreFile {
    FileBuffer buffer;
    std::string name;  // the store's name
  };
  std::optional<StoreFile> file_;  // file 1 when it is the store's; else the local files' own
  HostFiles local_;
  std::shared_ptr<StoreChannel> store_;
  std::string sessionFolder_;
  std::optional<std::string> owner_;  // the session's own menu name, once asked
  FileError error_ = FileError::None;

  bool fail(FileError e) {
    error_ = e;
    return false;
  }
  bool result(FileError e) { return e == FileError::None || fail(e); }
  bool local(bool ok) { return ok || fail(local_.lastError()); }
  // An Ok reply's fields; nullopt, the reason in lastError(), for an Error reply or no reply.
  std::optional<std::vector<std::string>> ask(store::Op op, std::vector<std::string> fields = {});
  bool askOk(store::Op op, std::vector<std::string> fields = {}) { return ask(op, std::move(fields)).has_value(); }
  bool writeUserList(const std::string& content);
  const std::string* sessionOwner();
};

}  // namespace corridor
