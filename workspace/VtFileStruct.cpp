/*
 * Prepares the user's working folders and offers path, date and encoding helpers. MakeMyDirStruct
 * reads folder names and source masks from the configuration, makes missing folders, links the
 * matching source files into them and then removes entries that no longer resolve.
 * GetFileSizeAndDate writes dates in the layout that CmptDateInString reads back, so the two must
 * change together. The encoding helpers work in place and leave the string as it was when GLib
 * cannot convert it.
 */
#include "VtFileStruct.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>

#include "config/ConfHolder.h"
#include "config/OwnedText.h"

namespace {

struct GDirDeleter {
  void operator()(GDir* d) const { g_dir_close(d); }
};
using GDirHandle = std::unique_ptr<GDir, GDirDeleter>;

struct PatternDeleter {
  void operator()(GPatternSpec* p) const { g_pattern_spec_free(p); }
};
using Pattern = std::unique_ptr<GPatternSpec, PatternDeleter>;

// The later of the modification and status-change times.
time_t LatestTime(const struct stat& st) {
  return std::max(st.st_mtime, st.st_ctime);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void VtFileStruct::MakeMyDirStruct() {
  ConfHolder& conf = getMainConf();
  for (const char* key : {"GUI_GUIBaseDir", "GUI_TempPath", "GUI_MyBasePath", "GUI_LogDir",
                          "GUI_LocalUpdatePath", "GUI_LocalLibPath"}) {
    const std::string dir = conf.GetValueS(key);
    // mkdir makes one level only, so a parent folder must exist already or come earlier in the key
    // list.
    if (!IsDirectory(dir)) mkdir(dir.c_str(), 0774);
  }
  const std::string bases = conf.GetValueS("GUI_MyBasePath");
  const std::string lib = conf.GetValueS("GUI_LocalLibPath");
  // A copy: the list must not change under us while we walk it.
  const ConfHolder::StringList virusBases = conf.GetValueV("GUI_OrigVirusBase");
  for (const std::string& mask : virusBases) CreatSymLinksForMaskFilesInDir(mask, bases);
  CreatSymLinksForMaskFilesInDir(conf.GetValueS("GUI_OrigLibDll"), lib);
  CreatSymLinksForMaskFilesInDir(conf.GetValueS("GUI_OrigLibVtl"), lib);
  CreatSymLinksForMaskFilesInDir(conf.GetValueS("GUI_OrigVrl"), bases);
  // A link from an earlier run whose source is gone matches no directory entry above, so a
  // separate pass drops it.
  ClearAllDeadLinks();
}

void VtFileStruct::CreatSymLinksForMaskFilesInDir(const std::string& mask, const std::string& dir) {
  OwnedText sourceDir(g_path_get_dirname(mask.c_str()));
  // A mask without a slash has the directory name ".", and such a mask links nothing.
  if (std::strcmp(sourceDir.get(), ".") == 0) return;
  GDirHandle listing(g_dir_open(sourceDir.get(), 0, nullptr));
  if (!listing) return;
  Pattern pattern(g_pattern_spec_new(mask.c_str()));

  while (const gchar* name = g_dir_read_name(listing.get())) {
    const std::string source = std::string(sourceDir.get()) + "/" + name;
    if (!g_pattern_spec_match_string(pattern.get(), source.c_str())) continue;
    struct stat src;
    if (stat(source.c_str(), &src) != 0) continue;
    const std::string dest = dir + "/" + name;
    if (!S_ISREG(src.st_mode)) continue;

    if (access(dest.c_str(), R_OK) == 0) {
      // A link of an earlier run resolves to the source and has its times;
      // a user's own file at least as new as the source is theirs to keep.
      struct stat existing;
      if (stat(dest.c_str(), &existing) == 0 && LatestTime(existing) >= LatestTime(src)) continue;
      // The old entry must go first, because symlink fails when the name exists.
      unlink(dest.c_str());
    }
    if (symlink(source.c_str(), dest.c_str()) != 0) {
      std::cerr << "CopyMaskFilesToDir: symlink error:: " << std::strerror(errno) << '\n';
    }
  }
}

void VtFileStruct::ClearAllDeadLinks(const std::string& dir) {
  GDirHandle listing(g_dir_open(dir.c_str(), 0, nullptr));
  if (!listing) return;
  while (const gchar* name = g_dir_read_name(listing.get())) {
    const std::string path = dir + "/" + name;
    struct stat st;
    // stat follows links, so a link whose target is gone fails here although the link itself is
    // still listed; unlink then removes that link.
    if (stat(path.c_str(), &st) != 0) unlink(path.c_str());
  }
}

void VtFileStruct::ClearAllDeadLinks() {
  ConfHolder& conf = getMainConf();
  ClearAllDeadLinks(conf.GetValueS("GUI_LocalLibPath"));
  ClearAllDeadLinks(conf.GetValueS("GUI_MyBasePath"));
}

std::string VtFileStruct::MoveToTop(const std::string& path) {
  if (path.empty() || path == "/") return "/";
  std::string p = path;
  // Without this step g_path_get_dirname would turn "/a/b/" into "/a/b". With it, "/a/b/" gives
  // "/a/", and "/a" gives "/", which gets no second slash.
  if (p.back() == '/') p.pop_back();
  OwnedText parent(g_path_get_dirname(p.c_str()));
  std::string top = parent.get();
  if (top.empty() || top.back() != '/') top += '/';
  return top;
}

void VtFileStruct::GetFileSizeAndDate(struct stat* st, std::string* date, std::string* size) {
  const time_t when = LatestTime(*st);
  struct tm local;
  localtime_r(&when, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%02u/%02u/%04u %02u:%02u:%02u",
                static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_mon + 1),
                static_cast<unsigned>(local.tm_year + 1900), static_cast<unsigned>(local.tm_hour),
                static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec));
  *date = text;
  std::snprintf(text, sizeof text, "%i", static_cast<int>(st->st_size));
  *size = text;
}

int VtFileStruct::CmptDateInString(const std::string& a, const std::string& b) {
  // day, month, year, hour, minute, second; unread fields count as 0
  unsigned fa[6] = {0, 0, 0, 0, 0, 0};
  unsigned fb[6] = {0, 0, 0, 0, 0, 0};
  std::sscanf(a.c_str(), "%u/%u/%u %u:%u:%u", &fa[0], &fa[1], &fa[2], &fa[3], &fa[4], &fa[5]);
  std::sscanf(b.c_str(), "%u/%u/%u %u:%u:%u", &fb[0], &fb[1], &fb[2], &fb[3], &fb[4], &fb[5]);
  // Indexes run year, month, day, then time, as the text puts the day first. In the same year, day
  // 31 of month 1 against day 1 of month 2 gives 1 - 2 = -1, so the first is earlier.
  for (int field : {2, 1, 0, 3, 4, 5}) {
    if (fa[field] != fb[field]) {
      return static_cast<int>(fa[field]) - static_cast<int>(fb[field]);
    }
  }
  return 0;
}

std::string VtFileStruct::GetFileExt(const std::string& path) {
  const std::string::size_type dot = path.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::string();
  const std::string ext = path.substr(dot + 1);
  // The last dot may belong to a folder: "/a.d/file" leaves "d/file", which is no extension.
  if (ext.find('/') != std::string::npos) return std::string();
  return ext;
}

void VtFileStruct::ConvertUTF8ToFilename(std::string& s) {
  gsize written = 0;
  // written receives the byte length of the result without its terminating null, as assign needs
  // it.
  OwnedText out(g_filename_from_utf8(s.c_str(), -1, nullptr, &written, nullptr));
  if (out) s.assign(out.get(), written);
}

void VtFileStruct::ConvertFilenameToUTF8(std::string& s) {
  gsize written = 0;
  OwnedText out(g_filename_to_utf8(s.c_str(), -1, nullptr, &written, nullptr));
  if (out) s.assign(out.get(), written);
}
