// Classification of paths into icons, without a display: the extension
// table, the rules for where an extension starts, directories, and the
// answers kept per path string.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/Installation.h"
#include "filetypes/FileType.h"

namespace {

// The icon of every extension, written out again here so that a slip in
// the program's table shows up as a difference.
const std::map<std::string, std::vector<std::string>> kExpected = {
    {"video_xpm_et", {"avi", "mpeg", "mpg"}},
    {"tgz_xpm_et", {"gz", "bz2", "arj", "cab", "rar"}},
    {"tex_xpm_et", {"tex"}},
    {"tar_xpm_et", {"zip", "tgz", "tar"}},
    {"source_py_xpm_et", {"py"}},
    {"source_pl_xpm_et", {"pl"}},
    {"source_o_xpm_et", {"o"}},
    {"source_java_xpm_et", {"java", "js", "jar"}},
    {"source_h_xpm_et", {"h", "hxx", "hpp"}},
    {"source_cpp_xpm_et", {"c", "cpp", "cxx"}},
    {"shellscript_xpm_et", {"sh"}},
    {"rpm_xpm_et", {"rpm"}},
    {"quicktime_xpm_et", {"mov", "move"}},
    {"pdf_xpm_et", {"pdf"}},
    {"make_xpm_et", {"in", "am"}},
    {"log_xpm_et", {"log"}},
    {"info_xpm_et", {"info"}},
    {"image_xpm_et",
     {"gif", "xpm", "png", "tiff", "jpg", "jpeg", "bmp", "pcx", "fits", "fli", "gbr", "gih",
      "hrz", "pat", "pix", "pnm",  "psd", "psp",  "tga", "wmf", "xbm",  "xcf", "xwd", "xjt"}},
    {"html_xpm_et", {"html", "htm", "shtml", "xml", "css"}},
    {"dvi_xpm_et", {"dvi"}},
    {"document2_xpm_et", {"doc", "man", "key"}},
    {"deb_xpm_et", {"deb"}},
    {"postscript_xpm_et", {"ps"}},
    {"txt_xpm_et", {"txt", "ini", "m4", "bat", "patch", "HOWTO"}},
    {"spreadsheet_xpm_et", {"xls"}},
    {"binary_xpm_et", {"bin", "exe", "com", "static"}},
    {"sound_xpm_et", {"mp3", "wav", "ogg"}},
};

// A place on disk that holds nothing of the names the tests classify by
// extension alone.
const std::string kNowhere = "/nonexistent-vt-filetypes/";

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

class FileTypeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Installation installation = InstalledPrograms();
    installation.iconDir = VT_SOURCE_DATA_DIR "/icons";
    SetInstallation(installation);
    VtStockIcon::factory = &factory_;
    types_ = std::make_unique<VtFileTypeInit>();
    file_type = types_.get();
    char tmpl[] = "/tmp/vt-filetypes-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    file_type = nullptr;
    types_.reset();
    VtStockIcon::factory = nullptr;
    gtk_icon_factory_remove_default(factory_.get());
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  std::string Icon(const std::string& path) { return File2IconName(path.c_str()); }

  VtIconFactory factory_;
  std::unique_ptr<VtFileTypeInit> types_;
  std::string dir_;
};

TEST(GetFileExt, TakesTheTextAfterTheLastDotOfTheLastName) {
  const struct {
    const char* path;
    const char* ext;
  } cases[] = {
      {"setup.EXE", "EXE"},
      {"backup.tar.gz", "gz"},
      {"/home/u/notes.Txt", "Txt"},
      {"noext", ""},
      {"", ""},
      {".profile", ""},      // the only dot is the first character
      {"lib.d/README", ""},  // the dot belongs to a directory name
      {"/a.b/c.d/file", ""},
      {"/a.b/c.d/file.h", "h"},  // a later dot in the file name counts
      {"archive.", ""},          // ends in a dot
      {"/home/u/.bashrc", "bashrc"},
      {"..", ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(GetFileExt(c.path), c.ext) << c.path;
  EXPECT_STREQ(GetFileExt(nullptr), "");
}

TEST(GetFileExt, EachCallOverwritesTheSameBuffer) {
  const char* first = GetFileExt("a.first");
  const char* second = GetFileExt("b.second");
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "second");
}

TEST_F(FileTypeTest, EveryExtensionOfTheTableInAnyLetterCase) {
  int extensions = 0;
  for (const auto& [stock_id, exts] : kExpected) {
    for (const std::string& ext : exts) {
      ++extensions;
      EXPECT_EQ(Icon(kNowhere + "f." + ext), stock_id) << ext;
      EXPECT_EQ(Icon(kNowhere + "UP." + Upper(ext)), stock_id) << ext;
      EXPECT_EQ(Icon(kNowhere + "d.x/f." + ext), stock_id) << ext;
    }
  }
  EXPECT_EQ(extensions, 82);
}

TEST_F(FileTypeTest, NamesOutsideTheTableGetTheFileIcon) {
  for (const char* path : {"f.xyz", "f.tar.q", "f.ex", "f.exee", "f.htmlx", "f.t", "f"})
    EXPECT_EQ(Icon(kNowhere + path), "gtk-file") << path;
}

TEST_F(FileTypeTest, EdgeCasesOfNaming) {
  const struct {
    const char* name;
    const char* stock_id;
  } cases[] = {
      {"setup.EXE", "binary_xpm_et"},
      {"notes.Txt", "txt_xpm_et"},
      {"INSTALL.howto", "txt_xpm_et"},
      {"backup.tar.gz", "tgz_xpm_et"},  // only the last extension counts
      {"backup.tgz", "tar_xpm_et"},
      {"backup.zip", "tar_xpm_et"},
      {"backup.rar", "tgz_xpm_et"},
      {".hidden", "gtk-file"},
      {"lib.d/README", "gtk-file"},
      {"archive.", "gtk-file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Icon(kNowhere + c.name), c.stock_id) << c.name;
    // A name without a folder in front, so its leading dot is the first
    // character of the whole path.
    EXPECT_EQ(Icon(c.name), c.stock_id) << c.name;
  }
}

TEST_F(FileTypeTest, AnExistingDirectoryGetsTheDirectoryIconWhateverItsName) {
  for (const char* name : {"photos.jpg", "plain", "backup.tar.gz"}) {
    const std::string path = dir_ + "/" + name;
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_EQ(Icon(path), "gtk-directory") << name;
  }
  // Through a symbolic link too: the link is followed.
  const std::string link = dir_ + "/link.pdf";
  ASSERT_EQ(symlink((dir_ + "/plain").c_str(), link.c_str()), 0);
  EXPECT_EQ(Icon(link), "gtk-directory");
}

TEST_F(FileTypeTest, AnExistingFileIsJudgedByItsExtension) {
  const std::string path = dir_ + "/real.pdf";
  std::ofstream(path) << "%PDF";
  EXPECT_EQ(Icon(path), "pdf_xpm_et");
}

TEST_F(FileTypeTest, AMemberInsideAnArchiveIsJudgedByItsExtension) {
  const std::string archive = dir_ + "/bundle.zip";
  std::ofstream(archive) << "PK";
  EXPECT_EQ(Icon(archive), "tar_xpm_et");
  EXPECT_EQ(Icon(archive + "/docs/manual.pdf"), "pdf_xpm_et");
  EXPECT_EQ(Icon(archive + "/inner.tar.gz"), "tgz_xpm_et");
}

TEST_F(FileTypeTest, RelativePathsAreTakenAgainstTheWorkingDirectory) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(mkdir((dir_ + "/songs.mp3").c_str(), 0700), 0);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  const std::string icon = Icon("songs.mp3");
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(icon, "gtk-directory");
}

TEST_F(FileTypeTest, APathKeepsItsFirstAnswer) {
  const std::string path = dir_ + "/photos.jpg";
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  EXPECT_EQ(Icon(path), "gtk-directory");
  // The directory is replaced by a file of the same name: the answer for
  // this exact string stays, while another spelling of it is new.
  ASSERT_EQ(rmdir(path.c_str()), 0);
  std::ofstream(path) << "JFIF";
  EXPECT_EQ(Icon(path), "gtk-directory");
  EXPECT_EQ(Icon(dir_ + "//photos.jpg"), "image_xpm_et");

  // And the other way round: a name first seen missing stays a file.
  const std::string later = dir_ + "/later.d";
  EXPECT_EQ(Icon(later), "gtk-file");
  ASSERT_EQ(mkdir(later.c_str(), 0700), 0);
  EXPECT_EQ(Icon(later), "gtk-file");
}

TEST_F(FileTypeTest, TheSameIconObjectForTheSamePath) {
  const VtStockIcon* first = types_->File2Type("/x/a.c");
  EXPECT_EQ(types_->File2Type("/x/a.c"), first);
  EXPECT_EQ(types_->File2Type("/y/b.cpp"), first);  // one icon per kind
  EXPECT_EQ(types_->File2Type(nullptr), nullptr);
}

TEST_F(FileTypeTest, WithoutAClassifierOrAPathThereIsNoName) {
  EXPECT_EQ(File2IconName(nullptr), "");
  file_type = nullptr;
  EXPECT_EQ(File2IconName("/x/a.c"), "");
}

TEST(FileTypeWithoutFactory, ClassifiesAllTheSame) {
  // No factory: nothing can be registered, but the answers do not change.
  ASSERT_EQ(VtStockIcon::factory, nullptr);
  VtFileTypeInit types;
  const VtStockIcon* icon = types.File2Type("/nonexistent-vt/a.deb");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->stock_id(), "deb_xpm_et");
}

}  // namespace
