/*
 * Moves a schedule choice between the program settings and the form that gets installed. Loading
 * turns the stored word into a frequency and brings the numbers into range, and ToSchedule then
 * makes the schedule from the loaded or edited choice. Storing writes the same keys back as they
 * are, so the range check happens only on the way in.
 */
#include "cli/ScheduleSettings.h"

#include <algorithm>

namespace schedule {

Schedule ScheduleChoice::ToSchedule() const {
  Schedule s;
  s.frequency = frequency;
  s.weekday = weekday;
  s.hour = hour;
  s.minute = minute;
  // With the saved target list chosen, targets stays as Schedule starts it, even when the choice
  // still holds folders.
  if (!savedTargets) s.targets = folders;
  s.notify = notify;
  return s;
}

const char* FrequencyWord(Frequency f) {
  switch (f) {
    case Frequency::Daily:
      return "daily";
    case Frequency::Weekly:
      return "weekly";
    case Frequency::Off:
      break;
  }
  return "off";
}

Frequency FrequencyFromWord(const std::string& word) {
  // The match is exact, so "Daily" with a capital reads as Off.
  if (word == "daily") return Frequency::Daily;
  if (word == "weekly") return Frequency::Weekly;
  return Frequency::Off;
}

ScheduleChoice LoadSchedule(const ProgramSettings& settings) {
  ScheduleChoice choice;
  choice.frequency = FrequencyFromWord(settings.Get(ProgramKeys::kScheduleFrequency));
  // A stored weekday of 0 becomes 1 and one of 9 becomes 7; an hour of 24 becomes 23.
  choice.weekday = std::clamp(settings.Get(ProgramKeys::kScheduleWeekday), 1, 7);
  choice.hour = std::clamp(settings.Get(ProgramKeys::kScheduleHour), 0, 23);
  choice.minute = std::clamp(settings.Get(ProgramKeys::kScheduleMinute), 0, 59);
  choice.savedTargets = settings.Get(ProgramKeys::kScheduleSavedTargets);
  choice.folders = settings.Get(ProgramKeys::kScheduleFolders);
  choice.notify = settings.Get(ProgramKeys::kScheduleNotify);
  return choice;
}

void StoreSchedule(ProgramSettings& settings, const ScheduleChoice& choice) {
  settings.Set(ProgramKeys::kScheduleFrequency, std::string(FrequencyWord(choice.frequency)));
  settings.Set(ProgramKeys::kScheduleWeekday, choice.weekday);
  settings.Set(ProgramKeys::kScheduleHour, choice.hour);
  settings.Set(ProgramKeys::kScheduleMinute, choice.minute);
  settings.Set(ProgramKeys::kScheduleSavedTargets, choice.savedTargets);
  settings.Set(ProgramKeys::kScheduleFolders, choice.folders);
  settings.Set(ProgramKeys::kScheduleNotify, choice.notify);
}

}  // namespace schedule
