// Sequential text files, directories and name patterns as the program knows them from DOS. Names
// are DOS names as the program builds them ("..\JSMITH.MNU", ".\7", "choice.bat"): backslashes,
// "..\" and ".\" become host paths, and an existing file whose name differs only in case is that
// file. At most one file is open at a time ("file 1"). A file opened for writing is written to a
// temporary file beside it and renamed over the old one when it is closed, so a crash or a kill
// leaves the old file or the new one, never a cut one.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/ascii.h"

namespace corridor {

enum class FileError { None, NotFound, AccessDenied, EndOfFile, Exists, Other };

class DosFiles {
 public:
  DosFiles();
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  // Every operation that can fail returns false and leaves the reason in lastError().
  FileError lastError() const { return error_; }

  [[nodiscard]] bool openForReading(std::string_view name);
  // Who may read and write a file the program writes: the group shares the menu files, but the
  // hand-off files of a connection are the user's alone, because cordo runs what choice.bat says.
  enum class Sharing { Group, OwnerOnly };
  [[nodiscard]] bool openForWriting(std::string_view name, Sharing sharing = Sharing::Group);  // replaces at close
  // Closes file 1; a file being written lands under its name now. False when that failed (the old
  // file, if any, is then untouched).
  bool closeAll();

  // The next line without its CR LF (a last line without a line end is a line).
  [[nodiscard]] bool readLine(std::string& line);
  // The next comma-separated field: leading blanks skipped, up to the next comma or line end,
  // which is consumed.
  [[nodiscard]] bool readField(std::string& field);
  // Skips blanks and line ends, then reads one decimal number ending at a blank, comma or line end.
  [[nodiscard]] bool readNumber(int& value);
  bool atEndOfFile() const;

  [[nodiscard]] bool writeFileLine(std::string_view text);  // text + CR LF
  [[nodiscard]] bool writeFileText(std::string_view text);  // text alone
  [[nodiscard]] bool writeFileNumber(int n);                // " 7 " or "-7 ", then CR LF

  // Files of the directory part of `pattern` whose names match its last part by the DOS rules.
  std::vector<std::string> listFiles(std::string_view pattern);
  [[nodiscard]] bool deleteFiles(std::string_view pattern);  // fails when nothing matched
  [[nodiscard]] bool renameFile(std::string_view from, std::string_view to);
  [[nodiscard]] bool copyFile(std::string_view from, std::string_view to);
  [[nodiscard]] bool fileExists(std::string_view name);
  // A new directory is sticky: members of the group cannot remove or replace each other's files.
  [[nodiscard]] bool makeDirectory(std::string_view path);
  [[nodiscard]] bool changeDirectory(std::string_view path);
  std::string currentDirectory() const;  // the host path

  // The host path a DOS name stands for, resolved case-insensitively where a file exists.
  std::string hostPath(std::string_view name) const;

  // An exclusive lock on a file (created if missing), held until the object goes away; used to keep
  // workstations apart on shared files of the menu root.
  class Lock {
   public:
    Lock() = default;
    explicit Lock(int fd) : fd_(fd) {}
    Lock(Lock&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Lock& operator=(Lock&& o) noexcept;
    ~Lock();
    bool held() const { return fd_ >= 0; }

   private:
    int fd_ = -1;
  };
  Lock lockExclusive(std::string_view name);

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

// DOS pattern rules: "?" matches any one character, or none at the end of the name or of the
// extension; "*" matches the rest of the name or extension. Case-insensitive.
bool matchesDosPattern(std::string_view pattern, std::string_view fileName);

}  // namespace corridor
