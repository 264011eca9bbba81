// Drive letters over host directories, and DOS directory names looked up as DOS did: without
// regard to case, and never above a drive's root.
#include "cordo/drive_map.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/ascii.h"

namespace fs = std::filesystem;

namespace cordo {

namespace {

// Resolves links where the path exists, and otherwise only tidies the absolute path by its text.
// Drive roots go through here because locateOnDrive compares them name by name, so a root still
// spelt through a link would not match the resolved form of the same directory. Trailing slashes
// go, but "/" itself stays.
std::string normalDirectory(const std::string& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return path;
  fs::path canonical = fs::canonical(absolute, ec);
  std::string text = (ec ? absolute.lexically_normal() : canonical).string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool isDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// Empty pieces are dropped, so "/" gives no names and "/home//alice/" gives {home, alice}. "." and
// ".." are kept as ordinary names.
std::vector<std::string> hostNames(const std::string& path) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// The name of the subdirectory of `parent` that `name` means: itself when it exists as written,
// otherwise the first (in sorted order, so the choice is stable) that differs only in case.
std::optional<std::string> findSubdirectory(const fs::path& parent, const std::string& name) {
  if (isDirectory(parent / name)) return name;
  std::vector<std::string> matches;
  std::error_code ec;
  // An error while listing ends the loop without throwing; the matches gathered so far still
  // count.
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    std::string candidate = it->path().filename().string();
    if (corridor::equalsIgnoringAsciiCase(candidate, name) && isDirectory(it->path())) matches.push_back(candidate);
  }
  if (matches.empty()) return std::nullopt;
  // Directory order is arbitrary, hence the minimum. Comparison is by byte, capitals first: asked
  // for "DOCS" with "Docs" and "docs" on disk, it gives "Docs".
  return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

bool DriveMap::mapped(char letter) const {
  auto d = driveLetter(letter);
  return d && !roots[*d - 'A'].empty();
}

// The reference points into this map, or to a shared empty string when `letter` is no drive
// letter.
const std::string& DriveMap::root(char letter) const {
  static const std::string none;
  auto d = driveLetter(letter);
  return d ? roots[*d - 'A'] : none;
}

std::optional<char> driveLetter(char c) {
  if (!corridor::isAsciiLetter(c)) return std::nullopt;
  return corridor::upperAscii(c);
}

DriveMap defaultDriveMap(const std::string& menuRoot) {
  DriveMap map;
  map.roots['C' - 'A'].assign(1, '/');
  std::string root = normalDirectory(menuRoot);
  std::string parent = fs::path(root).parent_path().string();
  map.roots['F' - 'A'] = parent.empty() ? "/" : parent;
  return map;
}

// Starting from the defaults means that an absent or rejected setting leaves its letter as it was.
// A: and B: are not asked for.
DriveMap readDriveSettings(const SettingFinder& find, const std::string& menuRoot, std::vector<std::string>& errors) {
  DriveMap map = defaultDriveMap(menuRoot);
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    auto setting = find(std::string("CORDO_DRIVE_") + letter);
    if (!setting) continue;
    if (!isDirectory(setting->value)) {
      std::string fallback = map.roots[letter - 'A'].empty() ? "not mapped" : "kept at " + map.roots[letter - 'A'];
      errors.push_back(setting->name + ": " + setting->value + " is not a directory; drive " + letter + ": " + fallback);
      continue;
    }
    map.roots[letter - 'A'] = normalDirectory(setting->value);
  }
  return map;
}

std::string hostPath(const DriveMap& map, const DosDirectory& dir) {
  std::string path = map.root(dir.drive);
  for (const auto& name : dir.names) {
    // A root of "/" already ends in a slash, so C: with {home} gives "/home", not "//home". An
    // unmapped drive has an empty root and its names would land directly below "/", so check
    // mapped() first, as resolveDirectory does.
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
  }
  return path;
}

std::string dosName(const DosDirectory& dir) {
  std::string text = std::string(1, dir.drive) + ":\\";
  for (size_t i = 0; i < dir.names.size(); ++i) text += (i ? "\\" : "") + dir.names[i];
  return text;
}

std::optional<DosDirectory> locateOnDrive(const DriveMap& map, const std::string& hostDir) {
  std::vector<std::string> target = hostNames(hostDir);
  std::optional<DosDirectory> best;
  size_t bestDepth = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!map.mapped(letter)) continue;
    std::vector<std::string> root = hostNames(map.root(letter));
    // Whole names are compared, so a root of /home does not hold /homework. The size test comes
    // first because std::equal would otherwise read past the end of `target`.
    if (root.size() > target.size() || !std::equal(root.begin(), root.end(), target.begin())) continue;
    // With C: at "/" and F: at "/srv", "/srv/menu" first matches C: at depth 0, then F: at depth
    // 1, giving F: and {menu}. Between equal roots the earlier letter stays.
    if (best && root.size() <= bestDepth) continue;
    best = DosDirectory{letter, {target.begin() + static_cast<long>(root.size()), target.end()}};
    bestDepth = root.size();
  }
  return best;
}

std::optional<DosDirectory> resolveDirectory(const DriveMap& map, const DosDirectory& from,
                                             std::string_view path) {
  if (!map.mapped(from.drive)) return std::nullopt;
  DosDirectory dir = from;
  size_t start = 0;
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) dir.names.clear();
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = path.size();
    std::string name(path.substr(start, end - start));
    start = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      // Only the last name is dropped, so ".." after a linked directory returns to where the link
      // stands, not to the parent of its target.
      if (!dir.names.empty()) dir.names.pop_back();
      continue;
    }
    auto found = findSubdirectory(hostPath(map, dir), name);
    if (!found) return std::nullopt;
    dir.names.push_back(*found);
  }
  // An empty path, or one of only "." and "..", reaches this point without any lookup, and `from`
  // may have been removed meanwhile.
  if (!isDirectory(hostPath(map, dir))) return std::nullopt;
  return dir;
}

}  // namespace cordo
