// The run's private folder for libclamav's temporary files.
//
// libclamav makes and removes a folder of its own for every file it scans,
// and unpacks members into it: on a disk that costs as much as the scan
// itself, on a memory file system almost nothing. So the folder is made,
// mode 0700, in $XDG_RUNTIME_DIR when that is a usable folder of ours, else
// in /dev/shm, and only where neither is usable in the configured TempPath
// (and last in /tmp). Whatever is left in it (a worker ended in the middle
// of a file leaves its unpacked members) goes with the folder at the end.
#pragma once

#include <string>
#include <utility>

namespace vtclam {

// The system's folders a run may use, in their order around TempPath
// (other ones only in the tests).
struct TempPlaces {
  std::string sharedMemory = "/dev/shm";
  std::string lastResort = "/tmp";
};

class TempDir {
 public:
  explicit TempDir(TempPlaces places = TempPlaces()) : places_(std::move(places)) {}
  ~TempDir() { Remove(); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // False when no folder could be made anywhere.
  bool Make(const std::string& configured);
  void Remove();
  const std::string& Path() const { return path_; }

 private:
  TempPlaces places_;
  std::string path_;
};

}  // namespace vtclam
