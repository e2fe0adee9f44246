// The walk over the targets, one step at a time, so that the run can hand
// files to the workers while it walks: directories are read whole and in
// name order, files are named relative to nothing (absolute paths), and
// what is not scanned is told in the report as it is met.
#pragma once

#include <sys/types.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/Settings.h"

namespace vtclam {

struct FileJob {
  std::string absolute;
  std::size_t reportOffset = 0;  // the reported path is absolute.substr(reportOffset)
  bool follow = false;           // a link may lead to the file
  std::string Reported() const { return absolute.substr(reportOffset); }
};

class Walker {
 public:
  Walker(const Settings& settings, std::vector<std::string> targets);
  ~Walker();
  Walker(const Walker&) = delete;
  Walker& operator=(const Walker&) = delete;

  // The next file to scan. Lines about what is passed over or cannot be
  // read are appended to `lines` on the way. False when the walk is done.
  bool Next(FileJob* job, std::string& lines, long* errors);

 private:
  struct Level {
    int fd = -1;
    std::string path;  // absolute, no trailing slash
    std::vector<std::pair<std::string, unsigned char>> entries;
    std::size_t next = 0;
  };

  bool StartTarget(const std::string& target, FileJob* job, std::string& lines, long* errors);
  bool Enter(int fd, const std::string& path, std::string& lines, long* errors);
  bool Entry(Level& level, const std::string& name, unsigned char type, FileJob* job,
             std::string& lines, long* errors);
  void Line(std::string& lines, const std::string& absolute, const char* verdict,
            const char* detail = nullptr) const;
  bool Seen(int fd);

  const Settings& settings_;
  std::vector<std::string> targets_;
  std::size_t nextTarget_ = 0;
  std::size_t reportOffset_ = 0;
  std::vector<Level> stack_;
  std::set<std::pair<dev_t, ino_t>> seen_;
};

}  // namespace vtclam
