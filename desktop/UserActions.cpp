/*
 * Adds a "Scan for viruses" entry to the Thunar and Nautilus file managers for the current user.
 * CurrentUserActionPaths works out the locations from the environment; AddFileManagerActions takes
 * them, handles Thunar first and Nautilus second, and turns each Outcome into a translated line.
 * Thunar's list is parsed only to check it and to look for our id, and the action is then spliced
 * into the text, so that the user's own actions and layout stay as they were. For Nautilus a shell
 * script is written, unless its Python extension loader is installed.
 */
#include "desktop/UserActions.h"

#include <glib/gi18n-lib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "config/AtomicFile.h"
#include "config/OwnedText.h"

namespace desktop {

namespace {

// The action is put together as plain text, so a "&" or "<" in a translation would otherwise make
// the merged file malformed.
std::string Escaped(const std::string& text) {
  OwnedText escaped(g_markup_escape_text(text.c_str(), -1));
  return escaped.get();
}

// The format is usually a translated string, and it must keep exactly one %s: the argument goes
// through varargs, where nothing checks it at run time.
std::string Printf(const char* format, const std::string& a) {
  OwnedText text(g_strdup_printf(format, a.c_str()));
  return text.get();
}

std::string Printf(const char* format, const std::string& a, const std::string& b) {
  OwnedText text(g_strdup_printf(format, a.c_str(), b.c_str()));
  return text.get();
}

// A file name need not be valid UTF-8, while messages must be. The result is for reading only; the
// file itself is opened by its original path.
std::string Shown(const std::string& path) {
  OwnedText shown(g_filename_display_name(path.c_str()));
  return shown.get();
}

// The user's base folder for a kind of file: an absolute $VARIABLE, else
// HOME + fallback (the XDG rules).
std::string UserBase(const char* variable, const char* fallback) {
  // An empty or relative value counts as unset: XDG_CONFIG_HOME=conf still gives HOME +
  // "/.config".
  const char* value = g_getenv(variable);
  if (value && value[0] == '/') return value;
  const char* home = g_getenv("HOME");
  if (!home || !*home) home = g_get_home_dir();
  return std::string(home) + fallback;
}

// Whether Nautilus's Python extension loader is installed in one of the
// library folders of its extensions ("/usr/lib/<triplet>/nautilus/
// extensions-4/libnautilus-python.so" on Debian).
bool NautilusLoadsPython() {
  const char* const roots[] = {"/usr/lib", "/usr/lib64"};
  for (const char* root : roots) {
    std::vector<std::string> folders{std::string(root) + "/nautilus"};
    if (GDir* dir = g_dir_open(root, 0, nullptr)) {
      while (const char* name = g_dir_read_name(dir)) {
        // Entries are not checked for being folders; a path that does not exist simply fails to
        // open below and is skipped.
        folders.push_back(std::string(root) + "/" + name + "/nautilus");
      }
      g_dir_close(dir);
    }
    for (const std::string& folder : folders) {
      GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
      if (!dir) continue;
      bool found = false;
      while (const char* name = g_dir_read_name(dir)) {
        if (g_str_has_prefix(name, "extensions-") &&
            g_file_test((folder + "/" + name + "/libnautilus-python.so").c_str(),
                        G_FILE_TEST_EXISTS)) {
          found = true;
        }
      }
      g_dir_close(dir);
      if (found) return true;
    }
  }
  return false;
}

// What a look through a Thunar actions file found.
struct ActionsScan {
  // How many elements are open: 0 before the root, 1 inside it, 2 inside one of its actions.
  int depth = 0;
  std::string root;
  bool in_action = false;
  bool in_id = false;
  std::string id;
  bool ours = false;
};

// Depth is compared before it is raised, so it counts the parents of the new element: the root
// sees 0, an action 1, its unique-id 2. The same names at another depth are ignored.
void ScanStart(GMarkupParseContext*, const char* element, const char**, const char**, gpointer data,
               GError**) {
  auto* scan = static_cast<ActionsScan*>(data);
  if (scan->depth == 0) scan->root = element;
  if (scan->depth == 1 && std::strcmp(element, "action") == 0) scan->in_action = true;
  if (scan->depth == 2 && scan->in_action && std::strcmp(element, "unique-id") == 0) {
    scan->in_id = true;
    scan->id.clear();
  }
  ++scan->depth;
}

void ScanEnd(GMarkupParseContext*, const char*, gpointer data, GError**) {
  auto* scan = static_cast<ActionsScan*>(data);
  // Lowered first, so that an end tag sees the same depth as its start tag did: 2 for unique-id, 1
  // for action.
  --scan->depth;
  if (scan->depth == 2 && scan->in_id) {
    scan->in_id = false;
    // Blanks around the id do not matter. g_strstrip changes its argument in place, hence the
    // copy.
    OwnedText id(g_strstrip(g_strdup(scan->id.c_str())));
    if (std::strcmp(id.get(), kThunarActionId) == 0) scan->ours = true;
  }
  if (scan->depth == 1) scan->in_action = false;
}

void ScanText(GMarkupParseContext*, const char* text, gsize length, gpointer data, GError**) {
  auto* scan = static_cast<ActionsScan*>(data);
  // The parser may deliver the text of one element in several pieces, none of them ending in a
  // null byte, so each is appended by its length.
  if (scan->in_id) scan->id.append(text, length);
}

// Reads `text` as Thunar does (GMarkup); false with `*error` set when it is
// not well-formed.
bool Scan(const std::string& text, ActionsScan* scan, std::string* error) {
  GMarkupParser parser = {ScanStart, ScanEnd, ScanText, nullptr, nullptr};
  GMarkupParseContext* context =
      g_markup_parse_context_new(&parser, G_MARKUP_DEFAULT_FLAGS, scan, nullptr);
  GError* failure = nullptr;
  // A text that breaks off halfway passes the first call; only the second reports elements still
  // open. It is not reached after a failure, so `failure` is set at most once.
  const bool ok = g_markup_parse_context_parse(context, text.data(),
                                               static_cast<gssize>(text.size()), &failure) &&
                  g_markup_parse_context_end_parse(context, &failure);
  g_markup_parse_context_free(context);
  if (!ok) {
    *error = failure->message;
    g_error_free(failure);
  }
  return ok;
}

// The unique-id is what a later run recognises the action by, so it is not translated like the
// name and the description. If it changed, files that hold the old one would get a second action.
std::string ThunarAction() {
  return "  <action>\n"
         "    <icon>vantorgui</icon>\n"
         "    <name>" +
         Escaped(_("Scan for viruses")) +
         "</name>\n"
         "    <unique-id>" +
         std::string(kThunarActionId) +
         "</unique-id>\n"
         "    <command>" +
         Escaped(kScanCommand) +
         "</command>\n"
         "    <description>" +
         Escaped(_("Scan the selected files and folders for viruses")) +
         "</description>\n"
         "    <patterns>*</patterns>\n"
         "    <directories/>\n"
         "    <audio-files/>\n"
         "    <image-files/>\n"
         "    <other-files/>\n"
         "    <text-files/>\n"
         "    <video-files/>\n"
         "  </action>\n";
}

// Whether `text` is well-formed and holds our action in its root.
bool HoldsOurs(const std::string& text) {
  ActionsScan scan;
  std::string why;
  return Scan(text, &scan, &why) && scan.root == "actions" && scan.ours;
}

// `text` with our action as the last child of its root "actions"; "" when
// no place for it can be found.
std::string WithAction(const std::string& text) {
  // The root's end tag may carry blanks before its ">", and a comment after
  // the root may look like one: the last place that gives a list of
  // actions holding ours is the one.
  const std::string end_tag = "</actions";
  // Goes backwards through the end tags. At position 0 the search has to stop by hand, since at -
  // 1 would wrap round and start again from the end.
  for (std::string::size_type at = text.rfind(end_tag); at != std::string::npos;
       at = at == 0 ? std::string::npos : text.rfind(end_tag, at - 1)) {
    std::string::size_type i = at + end_tag.size();
    while (i < text.size() && g_ascii_isspace(text[i])) ++i;
    // Takes "</actions  >" but not "</actions-old>".
    if (i >= text.size() || text[i] != '>') continue;
    std::string merged = text.substr(0, at) + ThunarAction() + text.substr(at);
    // With "<actions></actions><!-- </actions> -->" the first try lands inside the comment, where
    // the parser sees no action of ours; the next try, at the real end tag, succeeds.
    if (HoldsOurs(merged)) return merged;
  }
  // An empty root written as <actions/>.
  const std::string::size_type open = text.find("<actions");
  if (open == std::string::npos) return "";
  const std::string::size_type close = text.find('>', open);
  if (close == std::string::npos || close == 0 || text[close - 1] != '/') return "";
  // Cuts off the "/" before the ">" and adds an end tag: "<actions/>" becomes "<actions>", our
  // action, "</actions>". Attributes and whatever follows the root are kept.
  std::string merged =
      text.substr(0, close - 1) + ">\n" + ThunarAction() + "</actions>" + text.substr(close + 1);
  return HoldsOurs(merged) ? merged : "";
}

constexpr char kEmptyActions[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";

// Makes missing parent folders, open to the user alone, then replaces the file and sets its mode
// last. On false, `*error` holds a translated reason.
bool WriteFile(const std::string& path, const std::string& text, mode_t mode, std::string* error) {
  OwnedText folder(g_path_get_dirname(path.c_str()));
  if (g_mkdir_with_parents(folder.get(), 0700) != 0) {
    *error = Printf(_("cannot make the folder %s: %s"), Shown(folder.get()), g_strerror(errno));
    return false;
  }
  const bool ok = AtomicFile::Replace(path, [&](std::ofstream& out) { out << text; });
  if (!ok) {
    *error = Printf(_("cannot write %s"), Shown(path));
    return false;
  }
  const std::string target = AtomicFile::ResolveLinks(path);
  g_chmod(target.c_str(), static_cast<int>(mode));
  return true;
}

}  // namespace

UserActionPaths CurrentUserActionPaths() {
  UserActionPaths paths;
  paths.thunar_actions = UserBase("XDG_CONFIG_HOME", "/.config") + "/Thunar/uca.xml";
  const char* dirs = g_getenv("XDG_CONFIG_DIRS");
  if (!dirs || !*dirs) dirs = "/etc/xdg";
  char** list = g_strsplit(dirs, ":", -1);
  for (char** dir = list; *dir; ++dir) {
    // Keeps the order of the variable, since MergeThunarAction takes the first file it can read.
    // "/a:b:/c" gives the files under /a and /c; the relative "b" is dropped.
    if ((*dir)[0] == '/') paths.thunar_defaults.push_back(std::string(*dir) + "/Thunar/uca.xml");
  }
  g_strfreev(list);
  paths.nautilus_scripts = UserBase("XDG_DATA_HOME", "/.local/share") + "/nautilus/scripts";
  paths.nautilus_extension = NautilusLoadsPython();
  return paths;
}

// Writes only as the very last step, so each earlier return leaves the user's file untouched.
Outcome MergeThunarAction(const std::string& actions, const std::vector<std::string>& defaults,
                          std::string* error) {
  std::string text;
  char* contents = nullptr;
  gsize length = 0;
  GError* failure = nullptr;
  if (g_file_get_contents(actions.c_str(), &contents, &length, &failure)) {
    text.assign(contents, length);
    g_free(contents);
  } else if (g_error_matches(failure, G_FILE_ERROR, G_FILE_ERROR_NOENT)) {
    // Only a missing file may be replaced by the defaults. After another failure, such as a denied
    // read, the user may well have actions that would be lost.
    g_clear_error(&failure);
    // Until the user has a file of their own Thunar shows the system's
    // actions; ours must not make them disappear.
    text = kEmptyActions;
    // The first readable default is copied whole and later ones are not merged in. The result goes
    // to the user's own file, not to the system's.
    for (const std::string& fallback : defaults) {
      if (g_file_get_contents(fallback.c_str(), &contents, &length, nullptr)) {
        text.assign(contents, length);
        g_free(contents);
        break;
      }
    }
  } else {
    *error = failure->message;
    g_error_free(failure);
    return Outcome::kFailed;
  }
  // An empty file holds no action to keep.
  OwnedText stripped(g_strstrip(g_strdup(text.c_str())));
  // A file of nothing but blanks counts as empty too; the parser would refuse it as a document
  // without a root.
  if (!*stripped) text = kEmptyActions;

  ActionsScan scan;
  std::string why;
  if (!Scan(text, &scan, &why)) {
    *error = Printf(_("%s is not well-formed, so it was left as it is: %s"), Shown(actions), why);
    return Outcome::kFailed;
  }
  // Has to come before the look at `ours`, which the scan sets by depth and element names alone,
  // whatever the root is called.
  if (scan.root != "actions") {
    *error =
        Printf(_("%s is not a list of Thunar actions, so it was left as it is"), Shown(actions));
    return Outcome::kFailed;
  }
  if (scan.ours) return Outcome::kAlreadyThere;
  const std::string merged = WithAction(text);
  if (merged.empty()) {
    *error = Printf(_("no place for the action was found in %s, so it was left as it is"),
                    Shown(actions));
    return Outcome::kFailed;
  }
  return WriteFile(actions, merged, 0600, error) ? Outcome::kAdded : Outcome::kFailed;
}

// Writing the script and reporting its path both use this name, so the two must go on calling it
// for the message to name the right file.
std::string NautilusScriptName() {
  std::string name = _("Scan for viruses");
  // The name is a file name: a translation must not lead elsewhere.
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}

// Compared byte for byte with an installed script, so after an edit here the scripts written
// before count as not ours. The quoted "$@" keeps names with blanks whole, and "--" ends the
// options before a name that begins with "-".
std::string NautilusScript() {
  return "#!/bin/sh\n"
         "# Added by VantorGUI_Unix --add-file-manager-actions. Nautilus runs it with\n"
         "# the selected files and folders as its arguments.\n"
         "exec VantorGUI_Unix --scan -- \"$@\"\n";
}

Outcome AddNautilusScript(const std::string& folder, std::string* error) {
  const std::string path = folder + "/" + NautilusScriptName();
  char* contents = nullptr;
  gsize length = 0;
  if (g_file_get_contents(path.c_str(), &contents, &length, nullptr)) {
    const bool same = std::string(contents, length) == NautilusScript();
    g_free(contents);
    if (same) return Outcome::kAlreadyThere;
    *error = Printf(_("%s is not ours, so it was left as it is"), Shown(path));
    return Outcome::kFailed;
  }
  // Reached when the path could not be read as a file, for example because a folder has that name;
  // it is not written over.
  if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    *error = Printf(_("%s is in the way, so it was left as it is"), Shown(path));
    return Outcome::kFailed;
  }
  // Nautilus lists the scripts it can run, and only the user needs to.
  return WriteFile(path, NautilusScript(), 0700, error) ? Outcome::kAdded : Outcome::kFailed;
}

// The two file managers are independent: a failure with Thunar is noted in the status, and
// Nautilus still gets its turn. The result is 1 if either failed, else 0.
int AddFileManagerActions(const UserActionPaths& paths, std::string* out, std::string* err) {
  int status = 0;
  std::string error;
  switch (MergeThunarAction(paths.thunar_actions, paths.thunar_defaults, &error)) {
    case Outcome::kAdded:
      *out +=
          Printf(_("Thunar: “Scan for viruses” was added to %s.\n"), Shown(paths.thunar_actions));
      break;
    case Outcome::kAlreadyThere:
      *out +=
          Printf(_("Thunar: “Scan for viruses” is already in %s.\n"), Shown(paths.thunar_actions));
      break;
    case Outcome::kFailed:
      *err += Printf(_("Thunar: %s\n"), error);
      status = 1;
      break;
  }
  if (paths.nautilus_extension) {
    *out +=
        _("Nautilus: its Python extensions are installed and offer “Scan for viruses” "
          "already.\n");
    // Not simply 0, as Thunar may have failed before.
    return status;
  }
  const std::string script = paths.nautilus_scripts + "/" + NautilusScriptName();
  switch (AddNautilusScript(paths.nautilus_scripts, &error)) {
    case Outcome::kAdded:
      *out += Printf(_("Nautilus: the script %s was added.\n"), Shown(script));
      break;
    case Outcome::kAlreadyThere:
      *out += Printf(_("Nautilus: the script %s is already there.\n"), Shown(script));
      break;
    case Outcome::kFailed:
      *err += Printf(_("Nautilus: %s\n"), error);
      status = 1;
      break;
  }
  return status;
}

}  // namespace desktop
