// DosFiles on the Linux file system.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/dos_files.h"

namespace corridor {

class HostFiles : public DosFiles {
 public:
  HostFiles();
  ~HostFiles() override;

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

  // The host path a DOS name stands for, resolved case-insensitively where a file exists.
  std::string hostPath(std::string_view name) const;

 private:
  struct OpenFile;
  std::string patternDirectory(std::string_view pattern, std::string& leaf) const;
  std::unique_ptr<OpenFile> file_;
  FileError error_ = FileError::None;
  bool fail(FileError e) {
    error_ = e;
    return false;
  }
};

}  // namespace corridor
