// What the progress bar says while a scan runs: how far in per cent, how
// many objects were checked, and how long is left once that can be told.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace desktop {

// Estimates the time left from the bytes done and their rate. The scanner
// names files one after another, so bytes come in steps; the rate is taken
// over the last seconds, and no time is given until it holds steady.
class TimeLeft {
 public:
  // Records that `done` of `total` bytes were done `seconds` after some
  // fixed start (a monotonic clock). Samples come in time order.
  void Add(double seconds, std::uint64_t done, std::uint64_t total);

  // Seconds left once the estimate is stable: the total has stopped
  // growing, there are enough seconds of samples, and the rate of their
  // older half agrees with that of the newer. Stays available from then
  // on, until the total changes or the bytes stop moving for the whole
  // window. nullopt before.
  std::optional<double> SecondsLeft() const;

  // Forgets everything (a new scan run).
  void Reset();

  // How many seconds of samples the rate is taken over, and how many are
  // needed before anything is said.
  static constexpr double kWindow = 10.0;
  static constexpr double kSettle = 5.0;

 private:
  struct Sample {
    double seconds;
    std::uint64_t done;
  };
  std::deque<Sample> samples_;
  std::uint64_t total_ = 0;
  double total_since_ = 0.0;
  bool stable_ = false;
};

// The progress bar's text: "42 %, 1 234 objects checked, about 3 minutes
// left", translated. `fraction` is nullopt while the total is not known
// (the bar only pulses), and the percentage is then left out; so is the
// time left while it is nullopt. The percentage rounds down, so that 100 %
// means done.
std::string ProgressText(std::optional<double> fraction, std::uint64_t objects,
                         std::optional<double> seconds_left);

// "42 %", translated, for the window title; rounds down like ProgressText.
std::string PercentText(double fraction);

// "about 3 minutes left", "about 40 seconds left", "about 1 h 05 min
// left", translated; rounded so that it does not flicker from one second to
// the next.
std::string TimeLeftText(double seconds);

}  // namespace desktop
