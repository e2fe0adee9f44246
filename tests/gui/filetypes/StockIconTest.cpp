// The program's icons on a real display: the XPM files of the source tree
// load, every stock id of the icon table is registered with its picture and
// renders, and a missing data directory leaves the ids unregistered while
// GTK's own icons still work.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "filetypes/FileType.h"
#include "filetypes/StockIcon.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

// Lets a unique_ptr hold a GObject reference. The pointer does not call it when empty, so
// g_object_unref never gets null after a failed load or render.
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, ObjectUnref>;

const std::string kIconDir = VT_SOURCE_DATA_DIR "/icons";

// The icon table: every stock id with the picture it is registered from.
const struct {
  // Unique in the table, while one file may serve several ids: tar.xpm stands in three rows, so 33
  // ids come from 31 files.
  const char* stock_id;
  // Relative to kIconDir. The tests of the files gather these names in a set first, so that
  // tar.xpm counts once.
  const char* file;
} kTable[] = {
    {"arch_xpm_et", "tar.xpm"},
    {"video_xpm_et", "video.xpm"},
    {"unknown_xpm_et", "unknown.xpm"},
    {"tgz_xpm_et", "tgz.xpm"},
    {"tex_xpm_et", "tex.xpm"},
    {"tar_xpm_et", "tar.xpm"},
    {"tbb_xpm_et", "tar.xpm"},
    {"source_py_xpm_et", "source_py.xpm"},
    {"source_pl_xpm_et", "source_pl.xpm"},
    {"source_o_xpm_et", "source_o.xpm"},
    {"source_java_xpm_et", "source_java.xpm"},
    {"source_h_xpm_et", "source_h.xpm"},
    {"source_cpp_xpm_et", "source_cpp.xpm"},
    {"shellscript_xpm_et", "shellscript.xpm"},
    {"rpm_xpm_et", "rpm.xpm"},
    {"readme_xpm_et", "readme.xpm"},
    {"quicktime_xpm_et", "quicktime.xpm"},
    {"pdf_xpm_et", "pdf.xpm"},
    {"make_xpm_et", "make.xpm"},
    {"log_xpm_et", "log.xpm"},
    {"java_xpm_et", "java_src.xpm"},
    {"info_xpm_et", "info.xpm"},
    {"image_xpm_et", "image.xpm"},
    {"html_xpm_et", "html.xpm"},
    {"dvi_xpm_et", "dvi.xpm"},
    {"document2_xpm_et", "document2.xpm"},
    {"deb_xpm_et", "deb.xpm"},
    {"core_xpm_et", "core.xpm"},
    {"postscript_xpm_et", "postscript.xpm"},
    {"txt_xpm_et", "txt.xpm"},
    {"spreadsheet_xpm_et", "spreadsheet.xpm"},
    {"binary_xpm_et", "binary.xpm"},
    {"sound_xpm_et", "sound.xpm"},
};

// An unreadable file gives an empty pointer and its error is dropped; the first IconFiles test
// loads the same names and prints GTK's reason.
Pixbuf Load(const std::string& file) {
  return Pixbuf(gdk_pixbuf_new_from_file((kIconDir + "/" + file).c_str(), nullptr));
}

// Same size, same channels, same bytes.
bool SamePixels(GdkPixbuf* a, GdkPixbuf* b) {
  const int w = gdk_pixbuf_get_width(a), h = gdk_pixbuf_get_height(a);
  // Size and channels are settled first, because the loop below reads the same number of rows and
  // bytes from both pictures.
  if (w != gdk_pixbuf_get_width(b) || h != gdk_pixbuf_get_height(b)) return false;
  if (gdk_pixbuf_get_n_channels(a) != gdk_pixbuf_get_n_channels(b)) return false;
  // The bytes of a row that hold pixels: 64 for 16 pixels of 4 channels.
  const int row = w * gdk_pixbuf_get_n_channels(a);
  for (int y = 0; y < h; ++y) {
    // Each picture steps by its own rowstride, which may be longer than the row and differ between
    // the two. Only the pixel bytes are compared, as the padding after them means nothing.
    const guchar* pa = gdk_pixbuf_get_pixels(a) + y * gdk_pixbuf_get_rowstride(a);
    const guchar* pb = gdk_pixbuf_get_pixels(b) + y * gdk_pixbuf_get_rowstride(b);
    if (std::memcmp(pa, pb, row) != 0) return false;
  }
  return true;
}

TEST(IconFiles, EveryPictureOfTheTableLoadsAs16By16WithTransparency) {
  std::set<std::string> named;
  for (const auto& row : kTable) named.insert(row.file);
  for (const std::string& file : named) {
    GError* error = nullptr;
    Pixbuf pixbuf(gdk_pixbuf_new_from_file((kIconDir + "/" + file).c_str(), &error));
    // ASSERT rather than EXPECT: the calls below need a picture.
    ASSERT_TRUE(pixbuf) << file << ": " << (error ? error->message : "");
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf.get()), 16) << file;
    EXPECT_EQ(gdk_pixbuf_get_height(pixbuf.get()), 16) << file;
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf.get())) << file;
  }
  // Nothing is shipped that the table does not name.
  std::set<std::string> shipped;
  for (const auto& entry : std::filesystem::directory_iterator(kIconDir))
    if (entry.path().extension() == ".xpm") shipped.insert(entry.path().filename().string());
  // A table file that is absent has already stopped the test above, so a difference here means an
  // extra .xpm file. Files with other extensions are not counted.
  EXPECT_EQ(shipped, named);
}

TEST(IconFiles, NoTwoPicturesAreTheSame) {
  std::set<std::string> named;
  for (const auto& row : kTable) named.insert(row.file);
  // Each pair is compared once and no file with itself. The set matters here: walking the table's
  // rows would hold tar.xpm against tar.xpm and fail.
  for (auto a = named.begin(); a != named.end(); ++a)
    for (auto b = std::next(a); b != named.end(); ++b)
      EXPECT_FALSE(SamePixels(Load(*a).get(), Load(*b).get())) << *a << " and " << *b;
}

// Gives each test an icon factory of its own, reached by the program through the static
// VtStockIcon::factory. Building the file types is left to the test, which may first change the
// data directory or build nothing at all.
class StockIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    guitest::ChangeInstallation([&](Installation& i) { i.iconDir = kIconDir; });
    VtStockIcon::factory = &factory_;
    image_ = gtk_image_new();
    // A new widget has a floating reference, and this one never enters a container that would take
    // it. Sinking it makes the reference the fixture's own, which TearDown drops.
    g_object_ref_sink(image_);
  }
  void TearDown() override {
    // The file types go first, while the factory they were built with is still set. Then both
    // globals are cleared, since factory_ dies with the fixture and neither may point to something
    // gone.
    types_.reset();
    file_type = nullptr;
    VtStockIcon::factory = nullptr;
    // Later tests must not find this factory's items.
    gtk_icon_factory_remove_default(factory_.get());
    g_object_unref(image_);
    // Undoes the nonexistent directory that one of the tests sets.
    guitest::ChangeInstallation([&](Installation& i) { i.iconDir = kIconDir; });
  }
  // Takes the installation as it is at the call, so a test changes iconDir before it. types_ owns
  // the object and the global file_type only points to it.
  void Build() {
    types_ = std::make_unique<VtFileTypeInit>();
    file_type = types_.get();
  }
  // The caller owns the result, which is empty for an id GTK does not know. The menu size is 16 by
  // 16 by default, as the files are, so nothing is scaled and the pixels can be compared byte for
  // byte.
  Pixbuf Render(const char* stock_id) {
    return Pixbuf(gtk_widget_render_icon(image_, stock_id, GTK_ICON_SIZE_MENU, nullptr));
  }

  VtIconFactory factory_;
  // Empty until Build; resetting it in TearDown is harmless for a test that never built.
  std::unique_ptr<VtFileTypeInit> types_;
  GtkWidget* image_ = nullptr;
};

TEST_F(StockIconTest, EveryStockIdIsRegisteredWithItsOwnPictureAndRenders) {
  Build();
  for (const auto& row : kTable) {
    EXPECT_NE(gtk_icon_factory_lookup(factory_.get(), row.stock_id), nullptr) << row.stock_id;
    // The lookup that GTK's widgets rely on goes through the default factories, so being in
    // factory_ alone would not be enough.
    EXPECT_NE(gtk_icon_factory_lookup_default(row.stock_id), nullptr) << row.stock_id;
    Pixbuf rendered = Render(row.stock_id);
    ASSERT_TRUE(rendered) << row.stock_id;
    Pixbuf file = Load(row.file);
    EXPECT_TRUE(SamePixels(rendered.get(), file.get())) << row.stock_id << " from " << row.file;
  }
}

TEST_F(StockIconTest, TheThreeTarIdsAreSeparateItemsWithOnePicture) {
  Build();
  GtkIconSet* arch = gtk_icon_factory_lookup(factory_.get(), "arch_xpm_et");
  GtkIconSet* tar = gtk_icon_factory_lookup(factory_.get(), "tar_xpm_et");
  GtkIconSet* tbb = gtk_icon_factory_lookup(factory_.get(), "tbb_xpm_et");
  ASSERT_TRUE(arch && tar && tbb);
  // The sets belong to the factory and are not released here. Different pointers show three
  // separate registrations, even though the pixels below agree.
  EXPECT_NE(arch, tar);
  EXPECT_NE(tar, tbb);
  EXPECT_NE(arch, tbb);
  EXPECT_TRUE(SamePixels(Render("arch_xpm_et").get(), Render("tar_xpm_et").get()));
  EXPECT_TRUE(SamePixels(Render("tbb_xpm_et").get(), Render("tar_xpm_et").get()));
}

TEST_F(StockIconTest, AStockIdOfGtkItselfRegistersNothing) {
  VtStockIcon directory("gtk-directory");
  EXPECT_EQ(directory.stock_id(), "gtk-directory");
  // Asks factory_ alone: the default lookup would find GTK's built-in icon of this name.
  EXPECT_EQ(gtk_icon_factory_lookup(factory_.get(), "gtk-directory"), nullptr);
}

TEST_F(StockIconTest, WithTheDataDirectoryMissingTheProgramStillClassifies) {
  // Has to come before Build, which would otherwise find the real pictures.
  guitest::ChangeInstallation([&](Installation& i) { i.iconDir = "/nonexistent-vt-data"; });
  Build();
  for (const auto& row : kTable) {
    EXPECT_EQ(gtk_icon_factory_lookup(factory_.get(), row.stock_id), nullptr) << row.stock_id;
    // Unknown to GTK: an image of it shows GTK's missing-image picture.
    EXPECT_FALSE(Render(row.stock_id)) << row.stock_id;
  }
  // The file does not exist, so the name alone decides, and the id is returned although no picture
  // is registered for it.
  EXPECT_EQ(File2IconName("/nonexistent-vt-data/a.pdf"), "pdf_xpm_et");
  // GTK's own icons for folders and other files are unaffected.
  EXPECT_EQ(File2IconName("/"), "gtk-directory");
  EXPECT_EQ(File2IconName("/nonexistent-vt-data/a.unknownext"), "gtk-file");
  EXPECT_TRUE(Render("gtk-directory"));
  EXPECT_TRUE(Render("gtk-file"));
}

}  // namespace
