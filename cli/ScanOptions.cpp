/*
 * Turns the command line into a ScanOptions without printing or exiting itself: texts and exit
 * status are handed back for the caller to act on. GLib's option parser works on a private copy of
 * the arguments and fills local flags and a list of leftover paths. A usage error, help or version
 * returns early with exit set, before any path is looked at. Otherwise each path is made absolute,
 * folded, and sorted by whether it exists.
 */
#include "cli/ScanOptions.h"

#include <glib.h>
#include <glib/gi18n-lib.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace scancommand {

namespace {

constexpr char kProgram[] = "vantor-scan";

// Deleters for GLib's objects, which must go back through GLib's own functions; unique_ptr does
// not call them for null.
struct ContextFree {
  void operator()(GOptionContext* c) const { g_option_context_free(c); }
};
struct StrvFree {
  void operator()(char** v) const { g_strfreev(v); }
};
struct TextFree {
  void operator()(char* t) const { g_free(t); }
};
using Text = std::unique_ptr<char, TextFree>;

// `path` without "." components and repeated or trailing slashes; ".."
// stays, since it may lead through a link.
std::string Folded(const std::string& path) {
  std::string out;
  std::size_t at = 0;
  // Each turn takes the text up to the next slash. "/a//./b/" gives the parts "", "a", "", ".",
  // "b", of which only "a" and "b" are kept: "/a/b".
  while (at < path.size()) {
    const std::size_t slash = path.find('/', at);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    const std::string part = path.substr(at, end - at);
    if (!part.empty() && part != ".") out += "/" + part;
    at = end + 1;
  }
  // Nothing is left of "/" or "/.", which both mean the root.
  return out.empty() ? "/" : out;
}

void AddPath(ScanOptions* options, const std::string& given, const std::string& cwd) {
  if (given.empty()) return;
  const std::string absolute = Folded(given[0] == '/' ? given : cwd + "/" + given);
  struct stat st;
  // lstat looks at the link itself, so a link whose target is gone still counts as existing.
  std::vector<std::string>& into =
      lstat(absolute.c_str(), &st) == 0 ? options->paths : options->missing;
  // Compared after folding: with cwd "/home/u", the arguments "a" and "./a" both become
  // "/home/u/a" and are kept once.
  if (std::find(into.begin(), into.end(), absolute) == into.end()) into.push_back(absolute);
}

}  // namespace

ScanOptions ParseScanOptions(int argc, const char* const* argv, const std::string& cwd) {
  ScanOptions options;
  // The parser writes through pointers to gboolean, which is an int, so the bool fields of
  // ScanOptions cannot be handed to it directly.
  gboolean cure = FALSE, quiet = FALSE, scheduled = FALSE, notify = FALSE, version = FALSE,
           help = FALSE;
  char** remaining = nullptr;
  const GOptionEntry entries[] = {
      {"cure", 0, 0, G_OPTION_ARG_NONE, &cure, N_("Cure what the scan finds"), nullptr},
      {"quiet", 'q', 0, G_OPTION_ARG_NONE, &quiet,
       N_("Write nothing but errors; the exit status tells the result"), nullptr},
      {"scheduled", 0, 0, G_OPTION_ARG_NONE, &scheduled, N_("Record the run as a scheduled scan"),
       nullptr},
      {"notify", 0, 0, G_OPTION_ARG_NONE, &notify,
       N_("Tell detections on the desktop, when a desktop session is there"), nullptr},
      {"version", 0, 0, G_OPTION_ARG_NONE, &version, N_("Show the program's version and exit"),
       nullptr},
      {"help", 'h', 0, G_OPTION_ARG_NONE, &help, N_("Show help options"), nullptr},
      {G_OPTION_REMAINING, 0, 0, G_OPTION_ARG_FILENAME_ARRAY, &remaining, nullptr,
       N_("[--] [PATH…]")},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
  std::unique_ptr<GOptionContext, ContextFree> context(g_option_context_new(nullptr));
  // GLib's built-in help would print and end the process from inside the parse; the entry above
  // only sets a flag.
  g_option_context_set_help_enabled(context.get(), FALSE);
  g_option_context_set_translation_domain(context.get(), GETTEXT_PACKAGE);
  g_option_context_set_summary(
      context.get(),
      _("Scans the given files and folders as the scanner's window would, with your settings; "
        "without paths, the targets saved in the window. Every run is recorded in the history. "
        "Exit status: 0 nothing found, 1 detections, 2 the scan could not run or was stopped."));
  g_option_context_add_main_entries(context.get(), entries, GETTEXT_PACKAGE);

  // The parse reorders and drops entries of the vector it is given.
  std::unique_ptr<char*, StrvFree> copy(g_new0(char*, argc + 1));
  for (int i = 0; i < argc; ++i) copy.get()[i] = g_strdup(argv[i]);
  // A second array of the same pointers: the parser may shuffle this one, while copy still holds
  // every string and frees each once.
  std::vector<char*> view(copy.get(), copy.get() + argc);
  view.push_back(nullptr);
  int count = argc;
  char** pointer = view.data();
  GError* error = nullptr;
  const gboolean parsed = g_option_context_parse(context.get(), &count, &pointer, &error);
  // Owned before the error check, so that each return below frees the list; it is null when no
  // path was given.
  std::unique_ptr<char*, StrvFree> rest(remaining);
  if (!parsed) {
    options.exit = true;
    options.exitStatus = kExitCouldNotRun;
    Text text(g_strdup_printf(_("%s: %s\nRun “%s --help” to see the options.\n"), kProgram,
                              error->message, kProgram));
    options.error = text.get();
    g_error_free(error);
    return options;
  }
  // Help is looked at first, so it wins when both help and version are given; exitStatus stays 0
  // for either.
  if (help) {
    Text text(g_option_context_get_help(context.get(), TRUE, nullptr));
    options.exit = true;
    options.output = text.get();
    return options;
  }
  if (version) {
    options.exit = true;
    options.output = std::string(kProgram) + " " + VT_VERSION + "\n";
    return options;
  }
  options.cure = cure;
  options.quiet = quiet;
  options.scheduled = scheduled;
  options.notify = notify;
  for (char** p = rest.get(); p && *p; ++p) AddPath(&options, *p, cwd);
  return options;
}

}  // namespace scancommand
