#include "desktop/CommandLine.h"

#include <glib/gi18n-lib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "config/OwnedText.h"

namespace desktop {

namespace {

struct StrvDeleter {
  void operator()(char** v) const { g_strfreev(v); }
};
using Strv = std::unique_ptr<char*, StrvDeleter>;

struct ContextDeleter {
  void operator()(GOptionContext* c) const { g_option_context_free(c); }
};
using Context = std::unique_ptr<GOptionContext, ContextDeleter>;

constexpr char kProgram[] = "VantorGUI_Unix";

}  // namespace

// Drops "." components and repeated or trailing slashes of an absolute
// path. ".." stays: undoing it by text would be wrong where the component
// before it is a link.
std::string FoldedPath(const std::string& path) {
  std::string out;
  std::string::size_type i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    std::string::size_type end = path.find('/', i);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(i, end - i);
    if (!part.empty() && part != ".") out += "/" + part;
    i = end;
  }
  return out.empty() ? "/" : out;
}

namespace {

// Only a path that is certainly not there counts as missing: one that
// cannot be examined (a folder on the way that the user may not enter) is
// left for the scanner, which says what it cannot read.
bool Missing(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return false;
  return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP;
}

void AddPath(CommandLine* line, const std::string& given, const std::string& cwd) {
  std::string absolute;
  if (!given.empty() && given[0] == '/') {
    absolute = given;
  } else if (!given.empty() && !cwd.empty()) {
    absolute = cwd + "/" + given;
  } else {
    // Nothing to resolve against (or nothing given): it names no file.
    line->missing.push_back(given);
    return;
  }
  std::vector<std::string>& into = Missing(absolute) ? line->missing : line->paths;
  absolute = FoldedPath(absolute);
  if (std::find(into.begin(), into.end(), absolute) != into.end()) return;
  into.push_back(absolute);
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv, const std::string& cwd,
                             GOptionGroup* toolkit) {
  CommandLine line;
  gboolean scan = FALSE;
  gboolean add_actions = FALSE;
  gboolean help = FALSE;
  gboolean help_all = FALSE;
  gboolean version = FALSE;
  char** remaining = nullptr;
  // GLib's own --help ends the process from inside the parse; ours only
  // says so, and the caller decides.
  const GOptionEntry entries[] = {
      {"scan", 0, 0, G_OPTION_ARG_NONE, &scan, N_("Start scanning the given paths at once"),
       nullptr},
      {"add-file-manager-actions", 0, 0, G_OPTION_ARG_NONE, &add_actions,
       N_("Add “Scan for viruses” to your Thunar actions and Nautilus scripts, then exit"),
       nullptr},
      {"version", 0, 0, G_OPTION_ARG_NONE, &version, N_("Show the program's version and exit"),
       nullptr},
      {"help", 'h', 0, G_OPTION_ARG_NONE, &help, N_("Show help options"), nullptr},
      {"help-all", 0, 0, G_OPTION_ARG_NONE, &help_all, N_("Show all help options"), nullptr},
      {G_OPTION_REMAINING, 0, 0, G_OPTION_ARG_FILENAME_ARRAY, &remaining, nullptr,
       N_("[--] [PATH…]")},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};

  Context context(g_option_context_new(nullptr));
  g_option_context_set_help_enabled(context.get(), FALSE);
  g_option_context_set_translation_domain(context.get(), GETTEXT_PACKAGE);
  g_option_context_set_summary(
      context.get(), _("Opens the scanner's window with the given files and folders as its "
                       "targets; with --scan, scans them at once. When the window is already "
                       "open, the paths go to it."));
  g_option_context_add_main_entries(context.get(), entries, GETTEXT_PACKAGE);
  if (toolkit) g_option_context_add_group(context.get(), toolkit);

  // The parse reorders and drops entries of the vector it is given; the
  // strings themselves stay owned by `copy`.
  Strv copy(g_new0(char*, argc + 1));
  for (int i = 0; i < argc; ++i) copy.get()[i] = g_strdup(argv[i]);
  std::vector<char*> view(copy.get(), copy.get() + argc);
  view.push_back(nullptr);
  int view_count = argc;
  char** view_ptr = view.data();
  GError* error = nullptr;
  const gboolean parsed = g_option_context_parse(context.get(), &view_count, &view_ptr, &error);
  Strv rest(remaining);
  if (!parsed) {
    line.exit = true;
    line.exit_status = 1;
    OwnedText text(g_strdup_printf(_("%s: %s\nRun “%s --help” to see the options.\n"), kProgram,
                                   error->message, kProgram));
    line.error = text.get();
    g_error_free(error);
    return line;
  }
  if (help || help_all) {
    OwnedText text(g_option_context_get_help(context.get(), help && !help_all, nullptr));
    line.exit = true;
    line.output = text.get();
    return line;
  }
  if (version) {
    line.exit = true;
    line.output = std::string(kProgram) + " " + VT_VERSION + "\n";
    return line;
  }
  line.scan = scan;
  line.add_file_manager_actions = add_actions;
  for (char** p = rest.get(); p && *p; ++p) AddPath(&line, *p, cwd);
  return line;
}

std::vector<std::string> HandOverArguments(const CommandLine& line) {
  std::vector<std::string> args{kProgram};
  if (line.scan) args.push_back("--scan");
  args.push_back("--");
  args.insert(args.end(), line.paths.begin(), line.paths.end());
  for (const std::string& path : line.missing) {
    // A missing path that was never made absolute would be taken under the
    // running window's folder instead; the window hears of it only when it
    // is absolute.
    if (!path.empty() && path[0] == '/') args.push_back(path);
  }
  return args;
}

std::string MissingPathText(const std::string& path) {
  OwnedText shown(g_filename_display_name(path.c_str()));
  OwnedText text(g_strdup_printf(_("%s: no such file or folder"), shown.get()));
  return text.get();
}

std::string MissingPathsMessage(const CommandLine& line) {
  std::string message;
  for (const std::string& path : line.missing) {
    message += std::string(kProgram) + ": " + MissingPathText(path) + "\n";
  }
  return message;
}

}  // namespace desktop
