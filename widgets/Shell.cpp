/*
 * Loads Glade descriptions, keeps single-instance windows and wraps a few setup calls. Loading
 * goes through Load, which records the description and then connects its signal handlers; Open
 * adds the lookup and showing of one widget, and OpenOrPresent builds on Open to fill a caller's
 * window pointer, which GTK clears again on destruction. The remaining functions are independent
 * of this path and share no state with it.
 */
#include "widgets/Shell.h"

#include <libintl.h>
#include <signal.h>

#include <clocale>
#include <cstdio>
#include <vector>

#include "config/InstallPaths.h"

namespace {

// Every description ever loaded. Kept in a list that is never destroyed
// so that the descriptions stay reachable until the process ends: their
// widgets look themselves up through them.
std::vector<GladeXML*>& LoadedDescriptions() {
  static auto* loaded = new std::vector<GladeXML*>;
  return *loaded;
}

GladeXML* Load(const char* file) {
  if (!file) return nullptr;
  GladeXML* xml = glade_xml_new(file, nullptr, nullptr);
  if (!xml) return nullptr;
  LoadedDescriptions().push_back(xml);
  glade_xml_signal_autoconnect(xml);
  return xml;
}

}  // namespace

VtGladeInit::VtGladeInit(const char* file) : xml(Load(file)) {}

GtkWidget* VtGladeInit::Open(const char* file, const char* widget) {
  // Replaces the pointer held so far, with null if loading fails; the earlier description stays in
  // the loaded list.
  xml = Load(file);
  if (!xml || !widget) return nullptr;
  GtkWidget* found = glade_xml_get_widget(xml, widget);
  if (found) gtk_widget_show(found);
  return found;
}

GtkWidget* OpenOrPresent(GtkWidget** window, const char* file, const char* widget,
                         void (*init)(const VtGladeInit& loaded)) {
  if (*window) {
    gtk_window_present(GTK_WINDOW(*window));
    return *window;
  }
  VtGladeInit loader;
  GtkWidget* opened = loader.Open(file, widget);
  if (!opened) return nullptr;
  *window = opened;
  // Connected before init runs, so the pointer is cleared even if init itself destroys the window.
  g_signal_connect(opened, "destroy", G_CALLBACK(gtk_widget_destroyed), window);
  if (init) init(loader);
  return opened;
}

void GetTextInit() {
  setlocale(LC_ALL, "");
  bindtextdomain(GETTEXT_PACKAGE, paths::LocaleDir);
  // GTK takes UTF-8 whatever the locale's own encoding is.
  bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
  textdomain(GETTEXT_PACKAGE);
}

pthread_t thread_for_func(void* (*func)(void*), void* arg) {
  const pthread_t failed = static_cast<pthread_t>(-1);
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return failed;
  pthread_t id = failed;
  if (pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) != 0 ||
      pthread_create(&id, &attr, func, arg) != 0) {
    // pthread_create leaves id undefined when it fails, so the failure value is put back.
    id = failed;
  }
  pthread_attr_destroy(&attr);
  return id;
}

int signal_set(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (sigaction(signal, &action, nullptr) != 0) {
    perror("sigaction");
    return -1;
  }
  return 0;
}
