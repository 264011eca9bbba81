// DosFiles on the Linux file system.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/dos_files.h"

namespace corridor {

// File 1 as the program reads or writes it: the whole content in memory, read from the front or
// added to at the end. Shared by every DosFiles of the host, whatever keeps the files.
class FileBuffer {
 public:
  static FileBuffer forReading(std::string content) { return FileBuffer(false, std::move(content)); }
  static FileBuffer forWriting() { return FileBuffer(true, {}); }

  bool writing() const { return writing_; }
  const std::string& data() const { return data_; }

  // As DosFiles says; FileError::None on success.
  FileError readLine(std::string& line);
  FileError readField(std::string& field);
  FileError readNumber(int& value);
  bool atEnd() const { return writing_ || pos_ >= data_.size(); }

  FileError writeText(std::string_view text);
  FileError writeLine(std::string_view text);
  FileError writeNumber(int n);

 private:
  FileBuffer(bool writing, std::string data) : writing_(writing), data_(std::move(data)) {}
  bool writing_;
  std::string data_;
  std::size_t pos_ = 0;
};

class HostFiles : public DosFiles {
 public:
  HostFiles();
  ~HostFiles() override;

  FileError lastError() const override { return error_; }
  std::string lastErrorText() const override;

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
  LineSearch findLine(std::string_view name, std::string_view line) override;

  // The host path a DOS name stands for, resolved case-insensitively where a file exists.
  std::string hostPath(std::string_view name) const;

  // The login's private session folder (on a tmpfs in a real login): the files written under it
  // (the hand-off batch, the state file, the who-am-I capture) live as long as the login, which a
  // power loss ends too, so they are replaced atomically but not flushed to the disk.
  void setSessionFolder(const std::string& folder);

 private:
  struct OpenFile;
  std::string patternDirectory(std::string_view pattern, std::string& leaf) const;
  std::string writingPath(std::string_view name, bool& swept) const;
  bool inSessionFolder(const std::string& path) const;
  std::string sessionFolder_;  // with its final slash; empty when there is none
  std::unique_ptr<OpenFile> file_;
  FileError error_ = FileError::None;
  int errno_ = 0;  // the host's reason of the last failure, 0 where there was none
  bool fail(FileError e) {
    error_ = e;
    errno_ = 0;
    return false;
  }
  bool failWith(int err);
  bool result(FileError e) { return e == FileError::None || fail(e); }
};

}  // namespace corridor
