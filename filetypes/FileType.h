// Which icon a path shows: GTK's directory icon for a directory, one of the
// program's own icons chosen by the file-name extension, or GTK's generic
// file icon.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "filetypes/StockIcon.h"

// Extensions compare without regard to letter case: "EXE" finds "exe".
struct ltstrExt2Type {
  bool operator()(const char* a, const char* b) const;
};

class VtFileTypeInit {
 public:
  // Registers the program's icons in VtStockIcon::factory, which must
  // exist already, and fills the extension map.
  VtFileTypeInit();
  ~VtFileTypeInit();
  VtFileTypeInit(const VtFileTypeInit&) = delete;
  VtFileTypeInit& operator=(const VtFileTypeInit&) = delete;

  // Inserts every (extension, icon) pair into the extension map.
  void Init();

  // The icon for `path`, null for a null path. A path is classified once:
  // the answer is kept for that exact string for as long as this object
  // lives, because the icon renderer asks again on every redraw.
  const VtStockIcon* File2Type(const char* path);

 private:
  std::map<const char*, const VtStockIcon*, ltstrExt2Type> ext_map_;
  std::vector<VtStockIcon> icons_;  // in the order of the icon table
  VtStockIcon directory_icon_;
  VtStockIcon default_icon_;
  // Owned here rather than process-wide: its entries point into icons_.
  std::map<std::string, const VtStockIcon*> path_cache_;
};

// The program's one classifier, created by main before any window.
extern VtFileTypeInit* file_type;

// The stock id of file_type's icon for `path` ("" when there is no
// classifier or no path).
std::string File2IconName(const char* path);

// The extension of `path` without its dot: "" when the path has no dot,
// when its only dot is its first character, or when the last dot belongs to
// a directory name. The text lives in one buffer that the next call
// overwrites.
const char* GetFileExt(const char* path);
