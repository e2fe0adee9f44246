// The word tables of the advanced dialog's three option menus. Each menu
// lists its words in table order, so the selected index is the index here.
#include <cstring>
#include <iterator>

#include "options/AdvancedDialog.h"

namespace {

// These words are also the values stored in the configuration, so renaming one makes older stored
// values unknown. Moving one without its menu row shifts the choice: row 3 is "Local0".
const char* kFacilities[] = {"Daemon", "Mail",   "Kern",   "Local0", "Local1", "Local2",
                             "Local3", "Local4", "Local5", "Local6", "Local7", "User"};
const char* kPriorities[] = {"Info", "Notice", "Alert", "Warning"};
const char* kUpdaterLogLevels[] = {"Debug", "Verbose", "Info", "Warning", "Error", "Quiet"};

// N is deduced from the array, so a longer table needs no other change. The sign is tested before
// the cast, which would turn -1 into a huge index; -1, no selection, gives null.
template <size_t N>
const char* WordAt(const char* (&table)[N], int index) {
  return index >= 0 && static_cast<size_t>(index) < N ? table[index] : nullptr;
}

}  // namespace

// Exact and case-sensitive search that stops before `end`: among the priorities "Alert" gives 2,
// while "alert" and null give -1.
int _GetIndex(const char* word, const char** begin, const char** end) {
  if (!word) return -1;
  for (const char** entry = begin; entry != end; ++entry) {
    if (std::strcmp(word, *entry) == 0) return static_cast<int>(entry - begin);
  }
  return -1;
}

int GetIndex_facility_optionmenu(const char* word) {
  return _GetIndex(word, std::begin(kFacilities), std::end(kFacilities));
}

int GetIndex_priority_optionmenu(const char* word) {
  return _GetIndex(word, std::begin(kPriorities), std::end(kPriorities));
}

int GetIndex_updater_log_level_optionmenu(const char* word) {
  return _GetIndex(word, std::begin(kUpdaterLogLevels), std::end(kUpdaterLogLevels));
}

const char* FacilityWord(int index) {
  return WordAt(kFacilities, index);
}
const char* PriorityWord(int index) {
  return WordAt(kPriorities, index);
}
const char* UpdaterLogLevelWord(int index) {
  return WordAt(kUpdaterLogLevels, index);
}
