// The program's own settings: everything that the 103-key settings file
// does not hold (that file is read by the scanner and written by older
// versions, so it gains no key). They live in a GLib key file beside it,
// "vantorgui.conf" in the folder of GUI_MyIniFileName, written whole and
// atomically, readable by its owner only.
//
// Every key and its default is listed once, in ProgramKeys below; the
// parts that use a setting name it by its key constant.
#pragma once

#include <glib.h>

#include <memory>
#include <string>
#include <vector>

// One setting: its group and key in the file, and its default.
template <typename T>
struct ProgramKey {
  const char* group;
  const char* key;
  T fallback;
};

using BoolKey = ProgramKey<bool>;
using IntKey = ProgramKey<int>;
using TextKey = ProgramKey<const char*>;
// A list of byte strings (file names); its default is empty.
struct TextListKey {
  const char* group;
  const char* key;
};

namespace ProgramKeys {
// Delete of the results asks first, offering the quarantine.
inline constexpr BoolKey kDeleteAsks{"Results", "DeleteAsksFirst", true};
// The quarantine's folder; empty: "quarantine" in the per-user tree.
inline constexpr TextKey kQuarantineFolder{"Quarantine", "Folder", ""};
// How many runs the history keeps.
inline constexpr IntKey kHistoryLimit{"History", "KeepRuns", 100};
// The main window's size and the pane between targets and results; 0:
// as the interface file lays it out.
inline constexpr IntKey kWindowWidth{"Window", "Width", 0};
inline constexpr IntKey kWindowHeight{"Window", "Height", 0};
inline constexpr IntKey kPanePosition{"Window", "PanePosition", 0};
// The scan targets the user added or removed, and the ticks of all.
inline constexpr TextListKey kAddedTargets{"Targets", "Added"};
inline constexpr TextListKey kRemovedTargets{"Targets", "Removed"};
inline constexpr TextListKey kUntickedTargets{"Targets", "Unticked"};
// The scheduled scan: "off", "daily" or "weekly"; the weekday (1 is
// Monday, 7 Sunday), hour and minute; whether it scans the saved target
// list or the folders of its own; whether it notifies of detections.
inline constexpr TextKey kScheduleFrequency{"Schedule", "Frequency", "off"};
inline constexpr IntKey kScheduleWeekday{"Schedule", "Weekday", 1};
inline constexpr IntKey kScheduleHour{"Schedule", "Hour", 3};
inline constexpr IntKey kScheduleMinute{"Schedule", "Minute", 0};
inline constexpr BoolKey kScheduleSavedTargets{"Schedule", "SavedTargets", true};
inline constexpr TextListKey kScheduleFolders{"Schedule", "Folders"};
inline constexpr BoolKey kScheduleNotify{"Schedule", "Notify", true};
}  // namespace ProgramKeys

class ProgramSettings {
 public:
  // The settings of the key file `file`; nothing is read yet.
  explicit ProgramSettings(std::string file);
  ~ProgramSettings();
  ProgramSettings(const ProgramSettings&) = delete;
  ProgramSettings& operator=(const ProgramSettings&) = delete;

  const std::string& File() const { return file_; }

  // Reads the file. A file that does not exist gives the defaults and is
  // no fault; one that cannot be read or parsed is kept aside as
  // FILE.unreadable, the defaults are used, and `problem` says why.
  bool Load(std::string* problem = nullptr);
  // Writes every setting (temporary file, then rename); false, with the
  // old file untouched, when that fails, and `problem` says why.
  bool Save(std::string* problem = nullptr) const;

  bool Get(const BoolKey& key) const;
  int Get(const IntKey& key) const;
  std::string Get(const TextKey& key) const;
  std::vector<std::string> Get(const TextListKey& key) const;
  void Set(const BoolKey& key, bool value);
  void Set(const IntKey& key, int value);
  void Set(const TextKey& key, const std::string& value);
  void Set(const TextListKey& key, const std::vector<std::string>& value);

 private:
  struct KeyFileFree {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
  };

  std::string file_;
  std::unique_ptr<GKeyFile, KeyFileFree> keys_;
};

// The key file beside the user's settings file `iniFile`.
std::string ProgramSettingsFile(const std::string& iniFile);

// The program's settings, beside the main configuration's settings file;
// loaded on first use.
ProgramSettings& TheProgramSettings();
// Forgets them, so that the next use loads the file beside the settings
// file in force then (a new HOME in tests, another settings file).
void ForgetProgramSettings();
