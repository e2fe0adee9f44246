// The glue every window uses: loading an interface description with its
// handlers bound by name, the message catalogue, and two small process
// helpers (a detached thread, a signal reaction).
#pragma once

#include <glade/glade.h>
#include <gtk/gtk.h>
#include <pthread.h>

// Loads one interface description and connects every handler it names to
// the program's exported function of the same name. Descriptions are never
// freed: their widgets refer back to them for the life of the process.
class VtGladeInit {
 public:
  // Loads nothing; Open() then loads a description into this object.
  VtGladeInit() = default;
  // Loads the whole description `file` (no root, no translation domain of
  // its own: the program's current domain translates it). A null name
  // loads nothing.
  explicit VtGladeInit(const char* file);

  // Loads `file` like the constructor, keeps it in `xml`, and shows the
  // widget `widget` of it. Returns that widget; null when `widget` is null
  // or the description lacks it (then nothing is shown).
  GtkWidget* Open(const char* file, const char* widget);

  // The description loaded last; null when it could not be loaded.
  GladeXML* xml = nullptr;
};

// A window the program keeps one of: while `*window` is open it is brought
// to the front; otherwise `widget` of the interface file `file` is loaded
// and shown, `*window` names it until it is destroyed (then null again),
// and `init` gets the loaded file to bind and fill it. Returns the window,
// or null when it could not be loaded.
GtkWidget* OpenOrPresent(GtkWidget** window, const char* file, const char* widget,
                         void (*init)(const VtGladeInit& loaded));

// Sets the locale from the environment and binds the program's message
// catalogue domain; repeating it changes nothing.
void GetTextInit();

// Starts `func(arg)` in a new detached thread. Returns its id, or
// (pthread_t)-1 when the thread cannot be created.
pthread_t thread_for_func(void* (*func)(void*), void* arg);

// Installs `handler` for `signal` with SA_RESTART and an empty mask. On
// failure reports perror("sigaction") and returns -1; 0 otherwise.
int signal_set(int signal, void (*handler)(int));
