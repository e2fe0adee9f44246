// Driving the program's main loop from inside it, and watching it: the
// scenarios run in an idle callback of the real program and turn the loop
// themselves, as long as they wait for something.
#pragma once

#include <gtk/gtk.h>
#include <sys/types.h>

#include <pthread.h>

#include <atomic>
#include <functional>

namespace benchwin {

// Turns the main loop until `done` is true; false when `seconds` passed
// first.
bool PumpUntil(const std::function<bool()>& done, double seconds);

// Turns the main loop until nothing has been pending for `quiet` seconds.
void Settle(double quiet);

// Handles everything pending now, and returns when nothing is.
void Drain();

// A timeout callback every few milliseconds at the default priority that
// records how late it runs: the longest stall of the main loop. It also
// samples how far the program's standard output (the echo of the report
// lines, in a file) has grown, and when.
class LoopMeter {
 public:
  explicit LoopMeter(int intervalMs = 5) : intervalMs_(intervalMs) {}
  ~LoopMeter() { Stop(); }
  void Start();
  void Stop();

  double MaxLateMs() const { return maxLate_ * 1e3; }
  double MaxLateAt() const { return maxLateAt_; }
  int Ticks() const { return ticks_; }

  // Standard output's size: first growth, last growth.
  double FirstGrowthAt() const { return firstAt_; }
  long long FirstGrowthSize() const { return firstSize_; }
  double LastGrowthAt() const { return lastAt_; }
  long long LastGrowthSize() const { return lastSize_; }
  long long Size() const { return size_; }

  void SampleOutput();

 private:
  static gboolean Tick(gpointer self);

  int intervalMs_;
  guint source_ = 0;
  double last_ = 0;
  double maxLate_ = 0;
  double maxLateAt_ = 0;
  int ticks_ = 0;
  long long size_ = 0;
  double firstAt_ = 0;
  long long firstSize_ = 0;
  double lastAt_ = 0;
  long long lastSize_ = 0;
};

// Notes the moments StartButton's state changes, after the program's own
// handler has run.
class StartWatch {
 public:
  StartWatch();
  ~StartWatch();
  // The first time, after `since`, that the button went inactive with no
  // scanner recorded any more (the end-of-run reset or a stop that found
  // no scanner); 0 until then.
  double ResetAt() const { return resetAt_; }
  // The first time, after `since`, that the button went inactive (any
  // scanner still recorded), and the label it showed then.
  double InactiveAt() const { return inactiveAt_; }
  const char* InactiveLabel() const { return inactiveLabel_; }
  void Arm(double since);

 private:
  static void Toggled(GtkToggleButton* button, gpointer self);
  gulong handler_ = 0;
  double since_ = 1e300;
  double resetAt_ = 0;
  double inactiveAt_ = 0;
  char inactiveLabel_[64] = "";
};

// Watches a child process from a thread of its own and notes when it ended
// (it is left for the program to reap).
class EndWatch {
 public:
  explicit EndWatch(pid_t pid);
  ~EndWatch();
  // Waits for the thread; the time the child was seen ended, 0 if never.
  double Join();

 private:
  static void* Run(void* self);
  pid_t pid_;
  pthread_t thread_{};
  bool started_ = false;
  std::atomic<double> endedAt_{0};
  std::atomic<bool> give_up_{false};
};

// The number of top-level rows of the results.
int TopLevelRows();

}  // namespace benchwin
