// The "Scan for viruses" entries that file managers only take from the
// user's own folders: Thunar's custom actions (uca.xml) and, where the
// Nautilus Python extension cannot be loaded, a Nautilus script. Added on
// request (--add-file-manager-actions), never behind the user's back.
#pragma once

#include <string>
#include <vector>

namespace desktop {

// What the entries run: the selected files and folders, each one argument
// after "--", whatever their names.
inline constexpr char kScanCommand[] = "VantorGUI_Unix --scan -- %F";
// How our Thunar action is known again among the user's.
inline constexpr char kThunarActionId[] = "vantorgui-unix-scan-for-viruses";

struct UserActionPaths {
  // The user's Thunar actions: $XDG_CONFIG_HOME/Thunar/uca.xml.
  std::string thunar_actions;
  // The system's defaults that Thunar reads while the user has none
  // ($XDG_CONFIG_DIRS/Thunar/uca.xml), first one first.
  std::vector<std::string> thunar_defaults;
  // $XDG_DATA_HOME/nautilus/scripts.
  std::string nautilus_scripts;
  // Whether Nautilus loads Python extensions (and so ours).
  bool nautilus_extension = false;
};

// The places of the user running the program, from the environment.
UserActionPaths CurrentUserActionPaths();

enum class Outcome { kAdded, kAlreadyThere, kFailed };

// Adds our action to the Thunar actions file `actions`, leaving every other
// action as it was; a file without it starts from the first readable of
// `defaults`, so that Thunar's own examples stay. Nothing is written when
// the action is there already, and nothing when the file cannot be read
// or is not a Thunar actions file (then `*error` says why). The file is
// replaced in one step; a link stays a link.
Outcome MergeThunarAction(const std::string& actions, const std::vector<std::string>& defaults,
                          std::string* error);

// Writes the script "Scan for viruses" (translated) into the Nautilus
// scripts folder `folder`, making the folder if need be. A file of that
// name that is not our script is left alone (kFailed, `*error` says so).
Outcome AddNautilusScript(const std::string& folder, std::string* error);

// The Nautilus script's file name and content.
std::string NautilusScriptName();
std::string NautilusScript();

// The whole of --add-file-manager-actions: both of the above, one line on
// `*out` for each that worked and on `*err` for each that did not (UTF-8).
// Returns the exit status: 0 when nothing failed, 1 otherwise.
int AddFileManagerActions(const UserActionPaths& paths, std::string* out, std::string* err);

}  // namespace desktop
