// The libraries only some runs need (the saver's pictures, sound, passwords), opened the first time
// one of their calls is due instead of at every start: most runs of the menu draw a screen, run an
// item and end, and mapping chafa with glib, libpng, ALSA and libsodium cost each of them about a
// millisecond. The boundary is the library's own C interface, called through a table of pointers
// taken from it, so no second C++ runtime comes in beside the one linked into the program.
#pragma once

#include <string>
#include <vector>

namespace corridor {

class LazyLibrary {
 public:
  // `soname` is the library's file as the dynamic loader finds it ("libpng16.so.16"); `usedFor`
  // says in a few words what needs it, for the failure line.
  // Once open it stays open for the life of the process, as a library linked in would: a table
  // taken from it may be called from any thread until the very end.
  LazyLibrary(const char* soname, const char* usedFor);

  // True when the library is open; the first call opens it.
  bool open();
  // Points `call` at the library's function `name`; false when the library has none such.
  template <typename Function>
  bool bind(Function*& call, const char* name) {
    call = reinterpret_cast<Function*>(symbol(name));
    return call != nullptr;
  }
  // Records that the library cannot serve (it did not open, a call is missing, it would not
  // start) in one line that names it and what it was wanted for.
  void fail(const std::string& why);

 private:
  void* symbol(const char* name);
  const char* soname_;
  const char* usedFor_;
  void* handle_ = nullptr;
  bool tried_ = false;
};

// The failure lines of the libraries that could not serve so far, each once, in order. Safe from
// any thread (the sound thread opens ALSA).
std::vector<std::string> libraryFailures();

}  // namespace corridor
