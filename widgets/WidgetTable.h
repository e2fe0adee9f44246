// A window's widget globals, named like their widgets: bound to the
// window's interface file in one place when it opens, and set back to null
// when it goes, so that nothing reaches into a closed window.
#pragma once

#include <glade/glade.h>
#include <gtk/gtk.h>

#include <cstddef>

// One widget global and the name it has in the interface file.
struct WidgetName {
  const char* name;
  GtkWidget** widget;
};

class WidgetTable {
 public:
  template <std::size_t N>
  explicit constexpr WidgetTable(const WidgetName (&names)[N]) : names_(names), count_(N) {}

  // Looks every widget up in `xml`; one the file lacks stays null.
  void Bind(const GladeXML* xml) const;
  // Sets every widget global back to null.
  void Forget() const;

 private:
  const WidgetName* names_;
  std::size_t count_;
};

// The widget `name` of the loaded interface file `xml`; null when it has none.
GtkWidget* Lookup(const GladeXML* xml, const char* name);
