// The per-user workspace: the directory tree under the per-user base
// directory that mirrors the system's engine, language files and virus
// bases by symbolic links, so that the scanner can run on the user's own
// configuration while the system copies are updated in place.
#pragma once

#include <sys/stat.h>

#include <string>

class VtFileStruct {
 public:
  // Creates the missing directories, mirrors the system files into them and
  // removes dangling links. Paths and masks come from the main configuration.
  static void MakeMyDirStruct();
  // Links every regular file matching `mask` into `dir` under its own name.
  static void CreatSymLinksForMaskFilesInDir(const std::string& mask, const std::string& dir);
  // Removes every entry of `dir` whose target cannot be reached.
  static void ClearAllDeadLinks(const std::string& dir);
  static void ClearAllDeadLinks();
  // The parent directory of `path`, ending in "/".
  static std::string MoveToTop(const std::string& path);
  static void GetFileSizeAndDate(struct stat* st, std::string* date, std::string* size);
  // Compares two dates written by GetFileSizeAndDate: <0, 0 or >0.
  static int CmptDateInString(const std::string& a, const std::string& b);
  // The extension of the last path component, case kept; "" when none.
  static std::string GetFileExt(const std::string& path);
  static void ConvertUTF8ToFilename(std::string& s);
  static void ConvertFilenameToUTF8(std::string& s);
};
