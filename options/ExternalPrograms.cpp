/*
 * Turns argument vectors into child processes through GLib's spawn calls, found on PATH and given
 * the caller's standard input. Both ways of starting report a failed start through one helper on
 * standard error. One returns at once and tells its caller nothing; the other blocks until the
 * child ends and turns the wait status into a bool and a sentence. Opening a URL is a background
 * start whose program is chosen at that moment.
 */
#include "options/ExternalPrograms.h"

#include <glib.h>
#include <glib/gi18n-lib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "config/Installation.h"
#include "config/OwnedText.h"

namespace options {

namespace {

struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};

// A vector of C strings pointing into `argv`, ended by null.
std::vector<gchar*> CArgv(const std::vector<std::string>& argv) {
  // The extra slot stays null: two arguments give three slots. The pointers are borrowed, so
  // `argv` must outlive the result and stay unchanged.
  std::vector<gchar*> out(argv.size() + 1, nullptr);
  std::transform(argv.begin(), argv.end(), out.begin(),
                 [](const std::string& arg) { return const_cast<gchar*>(arg.c_str()); });
  return out;
}

void Complain(const std::string& program, GError* error) {
  // Takes ownership of `error`, so callers must not touch it afterwards; null is accepted.
  std::unique_ptr<GError, ErrorFree> owned(error);
  std::fprintf(stderr, "VantorGUI_Unix: cannot start %s: %s\n", program.c_str(),
               owned ? owned->message : "unknown error");
}

}  // namespace

void StartInBackground(const std::vector<std::string>& argv) {
  if (argv.empty()) return;
  std::vector<gchar*> c = CArgv(argv);
  GError* error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the program through an
  // intermediate child that it reaps itself: nothing is left to wait for.
  if (!g_spawn_async(nullptr, c.data(), nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_CHILD_INHERITS_STDIN),
                     nullptr, nullptr, nullptr, &error)) {
    Complain(argv.front(), error);
  }
}

bool RunAndWait(const std::vector<std::string>& argv, std::string* why) {
  if (argv.empty()) return false;
  std::vector<gchar*> c = CArgv(argv);
  GError* error = nullptr;
  gint status = 0;
  auto say = [why](OwnedText text) {
    if (why) *why = text.get();
  };
  // Standard output and error stay the program's own.
  if (!g_spawn_sync(nullptr, c.data(), nullptr,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_CHILD_INHERITS_STDIN),
                    nullptr, nullptr, nullptr, nullptr, &status, &error)) {
    // Built before Complain runs, because Complain frees `error`.
    say(OwnedText(g_strdup_printf(_("%s could not be started: %s"), argv.front().c_str(),
                                  error ? error->message : _("unknown error"))));
    Complain(argv.front(), error);
    return false;
  }
  // A wait status, not an exit code: on Linux exit 3 arrives as 768, from which WEXITSTATUS takes
  // 3.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (WIFSIGNALED(status)) {
    say(OwnedText(
        g_strdup_printf(_("%s was ended by signal %d."), argv.front().c_str(), WTERMSIG(status))));
  } else {
    say(OwnedText(g_strdup_printf(_("%s ended with exit status %d."), argv.front().c_str(),
                                  WEXITSTATUS(status))));
  }
  return false;
}

std::string BrowserOrOpener(const std::string& browser) {
  struct stat st;
  // The regular-file test matters because a searchable folder passes X_OK too.
  const bool runs =
      stat(browser.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(browser.c_str(), X_OK) == 0;
  return runs ? browser : "xdg-open";
}

void OpenInBrowser(const std::string& url) {
  StartInBackground({BrowserOrOpener(TheInstallation().browser), url});
}

}  // namespace options
