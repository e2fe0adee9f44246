// What the program was asked to do on its command line:
//   VantorGUI_Unix [--scan] [--] PATH...
// The parse needs no display, so that --help, --version and a hand-over
// to a running window work without one.
#pragma once

#include <glib.h>

#include <string>
#include <vector>

namespace desktop {

struct CommandLine {
  // --scan: start scanning the paths at once.
  bool scan = false;
  // --add-file-manager-actions: add the "Scan for viruses" entry to the
  // user's own Thunar actions and Nautilus scripts, then exit.
  bool add_file_manager_actions = false;
  // The paths that exist, made absolute, in the order given, each once.
  std::vector<std::string> paths;
  // The paths that do not exist, made absolute, in the order given.
  std::vector<std::string> missing;
  // The desktop's start-up id of a start that was handed over (its
  // DESKTOP_STARTUP_ID): the window ends that start-up's busy feedback and
  // comes forward with its time. Empty for the program's own start.
  std::string startup_id;
  // Whether the program ends at once (help, version, a usage error) with
  // `exit_status`, after writing `output` to standard output and `error`
  // to standard error. Both are UTF-8: g_print and g_printerr convert
  // them to the terminal's character set.
  bool exit = false;
  int exit_status = 0;
  std::string output;
  std::string error;
};

// Parses argv[1..argc-1]; argv itself is not changed. Relative paths are
// taken under `cwd`, the caller's working folder; with an empty `cwd` they
// count as missing. Paths keep their bytes as given: no character set is
// assumed, links are not resolved and ".." stays (it may lead through a
// link); only "." components, repeated and trailing slashes are dropped.
//
// `toolkit`, when not null, is the toolkit's option group (GTK's, from
// gtk_get_option_group(FALSE)): its options are parsed here too and show in
// --help-all, so that they are never taken for paths. The parse takes
// ownership of the group. The toolkit then needs no argv of its own:
// gtk_init_check(nullptr, nullptr) opens the display.
//
// Texts are translated in the program's domain; call after the catalogue
// is bound.
CommandLine ParseCommandLine(int argc, const char* const* argv, const std::string& cwd,
                             GOptionGroup* toolkit = nullptr);

// The argument vector that says the same as `line`'s scan flag and paths
// (existing and missing), with absolute paths after "--": what a second
// start hands to the running window.
std::vector<std::string> HandOverArguments(const CommandLine& line);

// `path`, absolute, without "." components and repeated or trailing
// slashes (".." stays): the form in which the parse gives its paths, so
// that two spellings of one path compare equal.
std::string FoldedPath(const std::string& path);

// "PATH: no such file or folder", translated, with the path shown as
// UTF-8 whatever its bytes: for the status bar.
std::string MissingPathText(const std::string& path);

// One line "VantorGUI_Unix: " + MissingPathText(path) for each path that
// does not exist: for standard error.
std::string MissingPathsMessage(const CommandLine& line);

}  // namespace desktop
