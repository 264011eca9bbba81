// What DosFiles knows without a host: the DOS pattern rule and the plain copy of a user's files.
#include "console/dos_files.h"

#include "common/ascii.h"

namespace corridor {

namespace {

// Splits a name at its last dot into the name part and the extension (without the dot).
void splitName(std::string_view full, std::string_view& base, std::string_view& ext) {
  auto dot = full.rfind('.');
  if (dot == std::string_view::npos) {
    base = full;
    ext = {};
  } else {
    base = full.substr(0, dot);
    ext = full.substr(dot + 1);
  }
}

bool matchPart(std::string_view pattern, std::string_view text) {
  std::size_t i = 0;
  for (; i < pattern.size(); ++i) {
    char p = pattern[i];
    if (p == '*') return true;
    if (p == '?') {
      if (i >= text.size()) {
        // A "?" past the end matches nothing, so only "?" and "*" may follow.
        for (std::size_t j = i; j < pattern.size(); ++j)
          if (pattern[j] != '?' && pattern[j] != '*') return false;
        return true;
      }
      continue;
    }
    if (i >= text.size() || upperAscii(p) != upperAscii(text[i])) return false;
  }
  return i == text.size();
}

}  // namespace

bool matchesDosPattern(std::string_view pattern, std::string_view fileName) {
  if (fileName == "." || fileName == "..") return false;
  std::string_view pBase, pExt, fBase, fExt;
  splitName(pattern, pBase, pExt);
  splitName(fileName, fBase, fExt);
  // "NAME*" without a dot in the pattern still only matches names without an extension, as on DOS;
  // "*" alone is taken as "*.*".
  if (pattern.find('.') == std::string_view::npos && pattern == "*") return true;
  return matchPart(pBase, fBase) && matchPart(pExt, fExt);
}

std::string DosFiles::lastErrorText() const {
  static constexpr struct {
    FileError error;
    const char* text;
  } kTexts[] = {
      {FileError::None, "no error"},           {FileError::NotFound, "not found"},
      {FileError::AccessDenied, "no rights"},  {FileError::EndOfFile, "end of file"},
      {FileError::Exists, "already exists"},   {FileError::Other, "the file system failed"},
  };
  for (const auto& t : kTexts)
    if (t.error == lastError()) return t.text;
  return "the file system failed";
}

DosFiles::LineSearch DosFiles::findLine(std::string_view name, std::string_view line) {
  if (!openForReading(name)) return LineSearch::Failed;
  std::string read;
  bool found = false;
  while (!found && readLine(read)) found = read == line;
  closeAll();
  return found ? LineSearch::Found : LineSearch::Absent;
}

std::vector<std::string> DosFiles::copyUserFiles(std::string_view dir, std::string_view from, std::string_view to) {
  std::vector<std::string> failed;
  const std::string d(dir);
  for (const std::string& name : listFiles(d + std::string(from) + ".*")) {
    const auto dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (!copyFile(d + name, d + std::string(to) + "." + ext)) failed.push_back(name);
  }
  return failed;
}

std::string DosFiles::defaultMenuOwner(std::string_view dir) {
  std::string owner;
  if (!openForReading(std::string(dir) + ".defaults")) return {};
  if (!readLine(owner)) owner.clear();
  closeAll();
  return owner;
}

}  // namespace corridor
