// Recording: every frame shown becomes a numbered PNG in a directory, which is how tests and
// reviewers look at the saver. Nothing appears on the terminal, which may have no pixels at all.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "host/graphics_presenter.h"

namespace corridor {

namespace {

namespace fs = std::filesystem;

// The number of a file named frame-NNNNNN.png, else 0.
long frameNumber(const std::string& name) {
  constexpr std::string_view kPrefix = "frame-", kSuffix = ".png";
  if (name.size() <= kPrefix.size() + kSuffix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0 ||
      name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
    return 0;
  long n = 0;
  for (std::size_t i = kPrefix.size(); i < name.size() - kSuffix.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || n > 100000000) return 0;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

bool writeWhole(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

class RecordPresenter : public GraphicsPresenter {
 public:
  explicit RecordPresenter(std::string dir) : dir_(std::move(dir)) {
    // A later run in the same directory carries on after the frames already there.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_, ec)) last_ = std::max(last_, frameNumber(entry.path().filename()));
  }

  // A frame is never seen half written: it is written under a temporary name and renamed.
  std::string present(const GraphicsScreen& frame, const TerminalGeometry&) override {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06ld.png", last_ + 1);
    const std::string path = dir_ + "/" + name;
    const std::string temporary = dir_ + "/." + name + ".tmp";
    const std::string png = encodeFramePng(frame);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return {};
    const bool written = !png.empty() && writeWhole(fd, png);
    if (::close(fd) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
      ::unlink(temporary.c_str());
      return {};
    }
    ++last_;
    return {};
  }

  std::string remove() override { return {}; }

 private:
  std::string dir_;
  long last_ = 0;
};

}  // namespace

std::unique_ptr<GraphicsPresenter> makeRecordPresenter(const std::string& dir) {
  if (!framePngAvailable()) return nullptr;
  return std::make_unique<RecordPresenter>(dir);
}

}  // namespace corridor
