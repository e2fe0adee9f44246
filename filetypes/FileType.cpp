/*
 * Picks an icon for a path by asking, in order, the cache of earlier answers, the disk (is it a
 * directory?) and the extension map, with the generic icon as the fallback. The constructor builds
 * the icon vector first and then fills the map with pointers into it. The cache stores such
 * pointers too, so the vector must not grow or be reordered afterwards. The cache and the
 * extension buffer are shared without locking, so lookups must not overlap.
 */
#include "filetypes/FileType.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <iterator>

VtFileTypeInit* file_type = nullptr;

namespace {

// The program's icons, in the order of kIcons below.
enum Icon {
  // Each value is an index into kIcons and, through RegisterIcons, into icons_: kTgz is 3, and row
  // 3 is "tgz_xpm_et". A new icon needs its row at the same position.
  kArch,
  kVideo,
  kUnknown,
  kTgz,
  kTex,
  kTar,
  kTbb,
  kSourcePy,
  kSourcePl,
  kSourceO,
  kSourceJava,
  kSourceH,
  kSourceCpp,
  kShellScript,
  kRpm,
  kReadme,
  kQuickTime,
  kPdf,
  kMake,
  kLog,
  kJava,
  kInfo,
  kImage,
  kHtml,
  kDvi,
  kDocument2,
  kDeb,
  kCore,
  kPostScript,
  kTxt,
  kSpreadsheet,
  kBinary,
  kSound,
  // Sizes kIcons. A surplus row fails to compile, but a missing one leaves null pointers at the
  // end of the table.
  kIconCount
};

struct IconRow {
  const char* stock_id;
  const char* image;
};

// Some ids have no extension of their own; they are registered all the
// same so that any window can show them.
const IconRow kIcons[kIconCount] = {
    {"arch_xpm_et", "/tar.xpm"},
    {"video_xpm_et", "/video.xpm"},
    {"unknown_xpm_et", "/unknown.xpm"},
    {"tgz_xpm_et", "/tgz.xpm"},
    {"tex_xpm_et", "/tex.xpm"},
    {"tar_xpm_et", "/tar.xpm"},
    {"tbb_xpm_et", "/tar.xpm"},
    {"source_py_xpm_et", "/source_py.xpm"},
    {"source_pl_xpm_et", "/source_pl.xpm"},
    {"source_o_xpm_et", "/source_o.xpm"},
    {"source_java_xpm_et", "/source_java.xpm"},
    {"source_h_xpm_et", "/source_h.xpm"},
    {"source_cpp_xpm_et", "/source_cpp.xpm"},
    {"shellscript_xpm_et", "/shellscript.xpm"},
    {"rpm_xpm_et", "/rpm.xpm"},
    {"readme_xpm_et", "/readme.xpm"},
    {"quicktime_xpm_et", "/quicktime.xpm"},
    {"pdf_xpm_et", "/pdf.xpm"},
    {"make_xpm_et", "/make.xpm"},
    {"log_xpm_et", "/log.xpm"},
    {"java_xpm_et", "/java_src.xpm"},
    {"info_xpm_et", "/info.xpm"},
    {"image_xpm_et", "/image.xpm"},
    {"html_xpm_et", "/html.xpm"},
    {"dvi_xpm_et", "/dvi.xpm"},
    {"document2_xpm_et", "/document2.xpm"},
    {"deb_xpm_et", "/deb.xpm"},
    {"core_xpm_et", "/core.xpm"},
    {"postscript_xpm_et", "/postscript.xpm"},
    {"txt_xpm_et", "/txt.xpm"},
    {"spreadsheet_xpm_et", "/spreadsheet.xpm"},
    {"binary_xpm_et", "/binary.xpm"},
    {"sound_xpm_et", "/sound.xpm"},
};

// The map keeps the `ext` pointer itself as its key, so the text must outlive the map, as string
// literals do.
struct ExtRow {
  const char* ext;
  Icon icon;
};

// Only the last extension of a name counts, so "gz" covers .tar.gz while
// "tgz" itself shows the plain tar picture.
const ExtRow kExtensions[] = {
    {"avi", kVideo},      {"mpeg", kVideo},     {"mpg", kVideo},       {"gz", kTgz},
    {"bz2", kTgz},        {"arj", kTgz},        {"cab", kTgz},         {"rar", kTgz},
    {"tex", kTex},        {"zip", kTar},        {"tgz", kTar},         {"tar", kTar},
    {"py", kSourcePy},    {"pl", kSourcePl},    {"o", kSourceO},       {"java", kSourceJava},
    {"js", kSourceJava},  {"jar", kSourceJava}, {"h", kSourceH},       {"hxx", kSourceH},
    {"hpp", kSourceH},    {"c", kSourceCpp},    {"cpp", kSourceCpp},   {"cxx", kSourceCpp},
    {"sh", kShellScript}, {"rpm", kRpm},        {"mov", kQuickTime},   {"move", kQuickTime},
    {"pdf", kPdf},        {"in", kMake},        {"am", kMake},         {"log", kLog},
    {"info", kInfo},      {"gif", kImage},      {"xpm", kImage},       {"png", kImage},
    {"tiff", kImage},     {"jpg", kImage},      {"jpeg", kImage},      {"bmp", kImage},
    {"pcx", kImage},      {"fits", kImage},     {"fli", kImage},       {"gbr", kImage},
    {"gih", kImage},      {"hrz", kImage},      {"pat", kImage},       {"pix", kImage},
    {"pnm", kImage},      {"psd", kImage},      {"psp", kImage},       {"tga", kImage},
    {"wmf", kImage},      {"xbm", kImage},      {"xcf", kImage},       {"xwd", kImage},
    {"xjt", kImage},      {"html", kHtml},      {"htm", kHtml},        {"shtml", kHtml},
    {"xml", kHtml},       {"css", kHtml},       {"dvi", kDvi},         {"doc", kDocument2},
    {"man", kDocument2},  {"key", kDocument2},  {"deb", kDeb},         {"ps", kPostScript},
    {"txt", kTxt},        {"ini", kTxt},        {"m4", kTxt},          {"bat", kTxt},
    {"patch", kTxt},      {"HOWTO", kTxt},      {"xls", kSpreadsheet}, {"bin", kBinary},
    {"exe", kBinary},     {"com", kBinary},     {"static", kBinary},   {"mp3", kSound},
    {"wav", kSound},      {"ogg", kSound},
};
// Change this number together with the table. It catches a lost row, not a repeated extension.
static_assert(std::size(kExtensions) == 82, "the extension table has 82 entries");

std::vector<VtStockIcon> RegisterIcons() {
  std::vector<VtStockIcon> icons;
  icons.reserve(kIconCount);
  // Table order is kept here, which is what lets an Icon value index the result.
  for (const IconRow& row : kIcons) icons.emplace_back(row.stock_id, row.image);
  return icons;
}

}  // namespace

// Compares the text, since the default order for pointer keys would compare addresses. Neither
// argument may be null.
bool ltstrExt2Type::operator()(const char* a, const char* b) const {
  return strcasecmp(a, b) < 0;
}

VtFileTypeInit::VtFileTypeInit()
    : icons_(RegisterIcons()), directory_icon_("gtk-directory"), default_icon_("gtk-file") {
  // Must run after icons_ is built, because Init takes the addresses of its elements.
  Init();
}

VtFileTypeInit::~VtFileTypeInit() = default;

void VtFileTypeInit::Init() {
  // emplace keeps the first entry for a key, so a later row differing only in letter case is
  // ignored, and a second call changes nothing.
  for (const ExtRow& row : kExtensions) ext_map_.emplace(row.ext, &icons_[row.icon]);
}

// For a plain file "a.tar.gz", the extension "gz" leads to kTgz and so to icons_[3]. A cached
// answer is not checked against the disk again.
const VtStockIcon* VtFileTypeInit::File2Type(const char* path) {
  if (!path) return nullptr;
  auto cached = path_cache_.find(path);
  if (cached != path_cache_.end()) return cached->second;

  const VtStockIcon* icon = &default_icon_;
  struct stat st;
  // stat follows symbolic links, so a link to a directory counts as one. A directory named "x.tar"
  // never reaches the extension test.
  if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
    icon = &directory_icon_;
  } else {
    // A name that is not on disk (an archive member, a deleted file) is
    // judged by its extension alone.
    auto hit = ext_map_.find(GetFileExt(path));
    // An unknown or empty extension leaves default_icon_ in place.
    if (hit != ext_map_.end()) icon = hit->second;
  }
  path_cache_.emplace(path, icon);
  return icon;
}

std::string File2IconName(const char* path) {
  if (!file_type || !path) return std::string();
  const VtStockIcon* icon = file_type->File2Type(path);
  return icon ? icon->stock_id() : std::string();
}

const char* GetFileExt(const char* path) {
  static std::string ext;
  // Clearing first makes the early return give "" instead of the previous answer. It also means
  // `path` must not be a pointer returned by an earlier call.
  ext.clear();
  if (!path) return ext.c_str();
  const char* dot = std::strrchr(path, '.');
  // A leading dot marks a hidden name, not an extension; a slash after the
  // dot means the dot was part of a directory name.
  if (dot && dot != path && !std::strchr(dot + 1, '/')) ext = dot + 1;
  return ext.c_str();
}
