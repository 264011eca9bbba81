// Sequential text files, directories and name patterns as the program knows them from DOS. Names
// are DOS names as the program builds them ("..\JSMITH.MNU", ".\7", "choice.bat"): backslashes,
// "..\" and ".\" become host paths, and an existing file whose name differs only in case is that
// file. At most one file is open at a time ("file 1"). A file opened for writing is written to a
// temporary file beside it and renamed over the old one when it is closed, so a crash or a kill
// leaves the old file or the new one, never a cut one. The real files are src/host/host_files.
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
  DosFiles() = default;
  virtual ~DosFiles() = default;
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  // Every operation that can fail returns false and leaves the reason in lastError().
  virtual FileError lastError() const = 0;
  // The reason of the last failure in words, for the log and for the user: the host's own words
  // where it has them ("No space left on device"), else those of lastError().
  virtual std::string lastErrorText() const;

  [[nodiscard]] virtual bool openForReading(std::string_view name) = 0;
  // Who may read and write a file the program writes: the group shares the menu files, but the
  // hand-off files of a connection are the user's alone, because cordo runs what choice.bat says.
  enum class Sharing { Group, OwnerOnly };
  // Replaces the file when it is closed.
  [[nodiscard]] virtual bool openForWriting(std::string_view name, Sharing sharing) = 0;
  [[nodiscard]] bool openForWriting(std::string_view name) { return openForWriting(name, Sharing::Group); }
  // Closes file 1; a file being written lands under its name now. False when that failed (the old
  // file, if any, is then untouched).
  virtual bool closeAll() = 0;

  // The next line without its CR LF (a last line without a line end is a line).
  [[nodiscard]] virtual bool readLine(std::string& line) = 0;
  // The next comma-separated field: leading blanks skipped, up to the next comma or line end,
  // which is consumed.
  [[nodiscard]] virtual bool readField(std::string& field) = 0;
  // Skips blanks and line ends, then reads one decimal number ending at a blank, comma or line end.
  [[nodiscard]] virtual bool readNumber(int& value) = 0;
  virtual bool atEndOfFile() const = 0;

  [[nodiscard]] virtual bool writeFileLine(std::string_view text) = 0;  // text + CR LF
  [[nodiscard]] virtual bool writeFileText(std::string_view text) = 0;  // text alone
  [[nodiscard]] virtual bool writeFileNumber(int n) = 0;                // " 7 " or "-7 ", then CR LF

  // Files of the directory part of `pattern` whose names match its last part by the DOS rules.
  virtual std::vector<std::string> listFiles(std::string_view pattern) = 0;
  [[nodiscard]] virtual bool deleteFiles(std::string_view pattern) = 0;  // fails when nothing matched
  [[nodiscard]] virtual bool renameFile(std::string_view from, std::string_view to) = 0;
  [[nodiscard]] virtual bool copyFile(std::string_view from, std::string_view to) = 0;
  [[nodiscard]] virtual bool fileExists(std::string_view name) = 0;
  // A new directory is sticky: members of the group cannot remove or replace each other's files.
  [[nodiscard]] virtual bool makeDirectory(std::string_view path) = 0;
  [[nodiscard]] virtual bool changeDirectory(std::string_view path) = 0;
  virtual std::string currentDirectory() const = 0;  // the host path

  // An exclusive lock on a file (created if missing), held until the object goes away; used to keep
  // workstations apart on shared files of the menu root.
  class Lock {
   public:
    // Whatever keeps the lock on the host; destroying it releases the lock.
    struct Handle {
      virtual ~Handle() = default;
    };
    Lock() = default;
    explicit Lock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
    bool held() const { return handle_ != nullptr; }

   private:
    std::unique_ptr<Handle> handle_;
  };
  virtual Lock lockExclusive(std::string_view name) = 0;

  // Registration's copy of another user's menus: every file of base name `from` in the directory
  // `dir` ("..\\" for the menu root) copied to the same extension under base name `to`, by the
  // program itself, never through a shell. Gives the names of the files that could not be copied.
  // The plain form lists and copies file by file; a store that copies a user in one step says
  // `from` + ".*" when that failed.
  virtual std::vector<std::string> copyUserFiles(std::string_view dir, std::string_view from, std::string_view to);
  // Whether the file `name` has `line` as one of its lines (as readLine gives them), for a file
  // read only to find one line in: the user list at every start. Failed leaves the reason in
  // lastError() (NotFound when there is no such file); file 1 is closed either way. The plain form
  // reads the lines one by one and keeps none; a store looks itself and sends only the answer.
  enum class LineSearch { Found, Absent, Failed };
  virtual LineSearch findLine(std::string_view name, std::string_view line);
  // Whether this session may work on the menus of the user `owner`: F8 to another user, F9 of
  // them, a restored place on their menus. Where every member may touch every file, always.
  virtual bool mayWorkOn(std::string_view owner) { return true; }
  // The user whose menus registration offers a new user first, as an administrator named them;
  // empty when none is. The plain form reads the first line of ".defaults" in the directory `dir`.
  virtual std::string defaultMenuOwner(std::string_view dir);
};

// DOS pattern rules: "?" matches any one character, or none at the end of the name or of the
// extension; "*" matches the rest of the name or extension. Case-insensitive.
bool matchesDosPattern(std::string_view pattern, std::string_view fileName);

}  // namespace corridor
