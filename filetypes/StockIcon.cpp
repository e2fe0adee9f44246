#include "filetypes/StockIcon.h"

#include <memory>

#include "config/Installation.h"

VtIconFactory* VtStockIcon::factory = nullptr;

namespace {

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct IconSetUnref {
  void operator()(GtkIconSet* set) const { gtk_icon_set_unref(set); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

}  // namespace

VtIconFactory::VtIconFactory() : factory_(gtk_icon_factory_new()) {
  gtk_icon_factory_add_default(factory_);
}

// GTK's list of default factories keeps its own reference, so the items
// stay available to widgets that are still being torn down.
VtIconFactory::~VtIconFactory() {
  g_object_unref(factory_);
}

VtStockIcon::VtStockIcon(const char* stock_id, const char* image) : id_(stock_id) {
  if (!factory) return;
  const std::string path = TheInstallation().IconFile(image);
  GError* raw_error = nullptr;
  std::unique_ptr<GdkPixbuf, ObjectUnref> pixbuf(
      gdk_pixbuf_new_from_file(path.c_str(), &raw_error));
  // A missing picture is not worth a word to the user: the item simply
  // stays unregistered.
  std::unique_ptr<GError, ErrorFree> error(raw_error);
  if (!pixbuf) return;
  std::unique_ptr<GtkIconSet, IconSetUnref> set(gtk_icon_set_new_from_pixbuf(pixbuf.get()));
  gtk_icon_factory_add(factory->get(), id_.c_str(), set.get());
}

VtStockIcon::VtStockIcon(const char* stock_id) : id_(stock_id) {}
