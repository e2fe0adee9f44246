// The schedule as the program's settings keep it: what the Schedule dialog
// shows and last installed.
#pragma once

#include <string>
#include <vector>

#include "cli/Schedule.h"
#include "config/ProgramSettings.h"

namespace schedule {

struct ScheduleChoice {
  Frequency frequency = Frequency::Off;
  int weekday = 1;
  int hour = 3;
  int minute = 0;
  // The saved target list of the window, or `folders`.
  bool savedTargets = true;
  std::vector<std::string> folders;
  bool notify = true;

  // The schedule to install: the folders only when they are chosen.
  Schedule ToSchedule() const;
};

// The word the settings keep for a frequency ("off", "daily", "weekly"),
// and back (Off for a word it does not know).
const char* FrequencyWord(Frequency f);
Frequency FrequencyFromWord(const std::string& word);

// The choice kept in `settings` (the defaults where they hold none; values
// out of range are brought into it).
ScheduleChoice LoadSchedule(const ProgramSettings& settings);
// Keeps `choice` in `settings` (not yet saved to its file).
void StoreSchedule(ProgramSettings& settings, const ScheduleChoice& choice);

}  // namespace schedule
