/*
 * Opens shared libraries on demand and keeps, for the whole process, the reasons why some could
 * not serve. Symbol lookup goes through open, so binding a call is enough to load its library.
 * Failures of every LazyLibrary object meet in one mutex-guarded list, which libraryFailures
 * copies out.
 */
#include "host/lazy_library.h"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>

namespace corridor {

namespace {

std::mutex failuresMutex;
// The caller must hold failuresMutex for as long as it uses the returned reference.
std::vector<std::string>& failureLines() {
  static std::vector<std::string> lines;
  return lines;
}

// dlerror's text, kept to one line.
std::string loaderError() {
  const char* e = ::dlerror();
  std::string s = e ? e : "unknown error";
  std::replace_if(s.begin(), s.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return s;
}

}  // namespace

LazyLibrary::LazyLibrary(const char* soname, const char* usedFor) : soname_(soname), usedFor_(usedFor) {}

bool LazyLibrary::open() {
  if (!tried_) {
    // Set before the attempt, so a library that failed to open is not tried again by later calls.
    tried_ = true;
    // RTLD_LOCAL: its names serve only the table taken from it, never the rest of the program.
    handle_ = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) fail(loaderError());
  }
  return handle_ != nullptr;
}

void* LazyLibrary::symbol(const char* name) {
  if (!open()) return nullptr;
  ::dlerror();
  void* address = ::dlsym(handle_, name);
  if (!address) fail(std::string("it has no ") + name);
  return address;
}

void LazyLibrary::fail(const std::string& why) {
  const std::string line = std::string("cannot use ") + soname_ + " for " + usedFor_ + ": " + why;
  std::lock_guard<std::mutex> lock(failuresMutex);
  std::vector<std::string>& lines = failureLines();
  if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
}

std::vector<std::string> libraryFailures() {
  std::lock_guard<std::mutex> lock(failuresMutex);
  return failureLines();
}

}  // namespace corridor
