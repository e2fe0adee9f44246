// The program's own icons as GTK stock items, so that any image or cell
// renderer shows them by stock id exactly like GTK's built-in icons.
#pragma once

#include <gtk/gtk.h>

#include <string>

// Owns the program's GTK icon factory. While it lives, its items are found
// by every stock lookup (it is one of GTK's default factories).
class VtIconFactory {
 public:
  VtIconFactory();
  ~VtIconFactory();
  VtIconFactory(const VtIconFactory&) = delete;
  VtIconFactory& operator=(const VtIconFactory&) = delete;

  GtkIconFactory* get() const { return factory_; }

 private:
  GtkIconFactory* factory_;
};

// One stock item as the program knows it: its id, and for the program's
// own pictures the registration of the image under that id.
class VtStockIcon {
 public:
  // Loads the image file the installation's icon folder followed by `image` (`image` begins with
  // "/") and registers it in `factory` under `stock_id`. An image that cannot be loaded leaves the
  // id unregistered; GTK then draws its missing-image picture wherever the id is shown.
  VtStockIcon(const char* stock_id, const char* image);
  // Names a stock item that already exists ("gtk-directory", "gtk-file").
  explicit VtStockIcon(const char* stock_id);

  const std::string& stock_id() const { return id_; }

  // The program's factory; set by main before any image is registered.
  static VtIconFactory* factory;

 private:
  std::string id_;
};
