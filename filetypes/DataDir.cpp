/*
 * Keeps two process-wide folder strings, each starting as paths::DataDir until its setter replaces
 * it, and joins file names to them.
 */
#include "filetypes/DataDir.h"

#include "app/InstallPaths.h"

namespace datadir {

namespace {

std::string& IconDirSlot() {
  static std::string dir = paths::DataDir;
  return dir;
}

std::string& GladeDirSlot() {
  static std::string dir = paths::DataDir;
  return dir;
}

}  // namespace

const std::string& IconDir() {
  return IconDirSlot();
}

void SetIconDir(const std::string& dir) {
  IconDirSlot() = dir;
}

const std::string& GladeDir() {
  return GladeDirSlot();
}

void SetGladeDir(const std::string& dir) {
  GladeDirSlot() = dir;
}

// Adds no separator, so `image` must bring its own slash, whereas GladePath inserts one.
std::string IconPath(const char* image) {
  return IconDir() + (image ? image : "");
}

std::string GladePath(const char* file) {
  return GladeDir() + "/" + (file ? file : "");
}

}  // namespace datadir
