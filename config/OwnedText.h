// The owner of a string that GLib or GTK hands out to be freed with g_free.
#pragma once

#include <glib.h>

#include <memory>

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};

using OwnedText = std::unique_ptr<gchar, GFree>;
