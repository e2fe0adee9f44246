// vt-bench-bare: the least a GTK program does to show the same window:
// the toolkit, the main window's interface file loaded by libglade (no
// handlers connected, nothing else read), the main loop.
#include <glade/glade.h>
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GladeXML* xml = glade_xml_new(VT_SOURCE_DATA_DIR "/glade/VantorScannerMainWindow.glade",
                                nullptr, nullptr);
  GtkWidget* window = xml ? glade_xml_get_widget(xml, "VantorScannerMainWindow") : nullptr;
  if (!window) {
    std::fprintf(stderr, "vt-bench-bare: cannot load the main window's interface file\n");
    return 1;
  }
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show(window);
  gtk_main();
  return 0;
}
