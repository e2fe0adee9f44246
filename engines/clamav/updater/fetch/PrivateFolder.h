// The private folder that holds freshclam's configuration during a run:
// it carries the proxy password, so nobody else may look into it, and it
// goes when the run ends.
#pragma once

#include <string>

namespace vtupdate {

class PrivateFolder {
 public:
  PrivateFolder() = default;
  ~PrivateFolder() { Remove(); }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Makes "vantor-update-<pid>.XXXXXX" (mode 0700) in $XDG_RUNTIME_DIR when
  // that is a folder of ours that only we may enter, else in /tmp. Such
  // folders that a run killed before its end left there (their process is
  // gone) are removed first. False with `error` when none can be made.
  bool Make(std::string* error);
  const std::string& Path() const { return path_; }

  // Writes `name` in the folder with mode 0600, replacing an earlier one.
  bool Write(const std::string& name, const std::string& content, std::string* error);

  void Remove();

 private:
  std::string path_;
};

// Removes `path` and everything below it without following links.
void RemoveTree(const std::string& path);

}  // namespace vtupdate
