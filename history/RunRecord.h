// What is remembered of one scan or cure run: the record that the run's
// owner fills while the run goes on and hands to the history when it ends.
// Names, targets and every text the scanner reported are kept as the bytes
// they were; nothing here assumes an encoding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace history {

// A wall-clock instant and the local time zone's offset from UTC at that
// instant, so that a run is shown at the local time it happened even after
// the zone or the daylight saving time changed.
struct Timestamp {
  std::int64_t usec = 0;    // microseconds since 1970-01-01 00:00:00 UTC
  std::int32_t offset = 0;  // seconds east of UTC

  // The current time in the local time zone.
  static Timestamp Now();
  // `unixSeconds` in the time zone `zone` (an identifier such as
  // "Europe/Berlin"; "" is the local zone). nullopt for an unknown zone.
  static std::optional<Timestamp> At(std::int64_t unixSeconds, const std::string& zone = "");

  std::int64_t Seconds() const;  // whole seconds since the epoch, rounded down
  bool operator==(const Timestamp& o) const { return usec == o.usec && offset == o.offset; }
  bool operator!=(const Timestamp& o) const { return !(*this == o); }
};

// "2024-05-03T14:22:05.123456+02:00": ISO 8601, local time and offset.
std::string FormatTimestamp(const Timestamp& t);
// Reads exactly the form FormatTimestamp writes ("Z" is taken for +00:00);
// nullopt for anything else.
std::optional<Timestamp> ParseTimestamp(const std::string& text);

enum class RunKind { Scan, Cure };
enum class RunOrigin { Window, Command, Scheduled };
enum class RunEnding { Finished, Stopped, FailedToStart };

// One row of the findings: an object as the scanner named it, its status
// text after every cure or delete of the run, and the objects inside it
// (archive members, down to the member that was found).
struct Finding {
  std::string name;
  std::string status;
  std::vector<Finding> nested;

  bool operator==(const Finding& o) const {
    return name == o.name && status == o.status && nested == o.nested;
  }
  bool operator!=(const Finding& o) const { return !(*this == o); }
};

struct RunRecord {
  RunKind kind = RunKind::Scan;
  RunOrigin origin = RunOrigin::Window;
  Timestamp start;
  Timestamp end;
  RunEnding ending = RunEnding::Finished;
  // Why the run stopped or could not start, as the program told the user;
  // may be empty.
  std::string reason;
  std::vector<std::string> targets;
  std::uint64_t checked = 0;     // objects checked
  std::uint64_t detections = 0;  // objects found infected or suspicious
  std::uint64_t notChecked = 0;  // objects that could not be checked
  // As the scanner reported them after "Engine version:", "Shell version:"
  // and "Total virus records:"; empty when it did not.
  std::string engineVersion;
  std::string shellVersion;
  std::string virusRecords;
  std::vector<Finding> findings;  // top-level objects, in report order

  bool operator==(const RunRecord& o) const;
  bool operator!=(const RunRecord& o) const { return !(*this == o); }
  // Every field but the findings: the account of a run whose findings are
  // held elsewhere, without copying them.
  RunRecord WithoutFindings() const;
};

// The words the record format uses for the enumerations ("scan", "cure",
// "window", "command", "scheduled", "finished", "stopped",
// "failed-to-start"), and back; nullopt for an unknown word.
const char* KindWord(RunKind k);
const char* OriginWord(RunOrigin o);
const char* EndingWord(RunEnding e);
std::optional<RunKind> KindFromWord(const std::string& w);
std::optional<RunOrigin> OriginFromWord(const std::string& w);
std::optional<RunEnding> EndingFromWord(const std::string& w);

}  // namespace history
