/*
 * Turns the GLib main loop from inside a callback and notes when things happen while it turns: how
 * late a timer fires, when standard output grows, when the start button goes inactive, when a
 * child ends. The timer and signal callbacks run on the thread that turns the loop, so their
 * fields need no lock. The child's end is awaited on a second thread, which hands its result back
 * through an atomic. A time of 0 means not seen yet.
 */
#include "bench/window/Loop.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/StartControls.h"
#include "bench/support/Bench.h"
#include "results/ResultTree.h"
#include "scan/ScanControl.h"

namespace benchwin {

namespace {

// Wakes a blocked iteration now and then, so that a condition that no
// event announces is still looked at.
gboolean Heartbeat(gpointer) {
  return TRUE;
}

}  // namespace

bool PumpUntil(const std::function<bool()>& done, double seconds) {
  const double deadline = bench::Now() + seconds;
  const guint beat = g_timeout_add(10, Heartbeat, nullptr);
  // A condition that already holds returns before anything is dispatched. The deadline is checked
  // only between iterations, so one long callback can overrun it.
  bool ok = done();
  while (!ok && bench::Now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
    ok = done();
  }
  g_source_remove(beat);
  return ok;
}

void Settle(double quiet) {
  // Each dispatched event restarts the quiet period and there is no upper limit. A running
  // LoopMeter ticking more often than `quiet` would keep this from returning, so stop it first.
  double calmSince = bench::Now();
  while (bench::Now() - calmSince < quiet) {
    if (g_main_context_pending(nullptr)) {
      g_main_context_iteration(nullptr, FALSE);
      calmSince = bench::Now();
    } else {
      g_usleep(1000);
    }
  }
}

void Drain() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

void LoopMeter::Start() {
  Stop();
  last_ = bench::Now();
  maxLate_ = 0;
  ticks_ = 0;
  // Takes the present size as the baseline, so bytes written before the start do not count as
  // growth.
  SampleOutput();
  firstAt_ = lastAt_ = 0;
  firstSize_ = lastSize_ = size_;
  source_ =
      g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(intervalMs_), Tick, this, nullptr);
}

void LoopMeter::Stop() {
  if (source_) g_source_remove(source_);
  source_ = 0;
}

void LoopMeter::SampleOutput() {
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return;
  const long long size = static_cast<long long>(st.st_size);
  if (size == size_) return;
  const double now = bench::Now();
  // The first growth only sets the starting point. With sizes 0, 4096, 12288 the first size is
  // 4096 and the last 12288, so a rate uses 8192 bytes and the time between those two samples.
  if (firstAt_ == 0) {
    firstAt_ = now;
    firstSize_ = size;
  }
  lastAt_ = now;
  lastSize_ = size;
  size_ = size;
}

gboolean LoopMeter::Tick(gpointer self) {
  auto* meter = static_cast<LoopMeter*>(self);
  const double now = bench::Now();
  // With the last tick at 10.000 s and a 5 ms interval, a tick at 10.030 s is 25 ms late.
  const double late = now - (meter->last_ + meter->intervalMs_ * 1e-3);
  if (late > meter->maxLate_) {
    meter->maxLate_ = late;
    meter->maxLateAt_ = now;
  }
  meter->last_ = now;
  ++meter->ticks_;
  meter->SampleOutput();
  return TRUE;
}

StartWatch::StartWatch() {
  handler_ = g_signal_connect_after(StartButton, "toggled", G_CALLBACK(Toggled), this);
}

StartWatch::~StartWatch() {
  if (handler_ && StartButton) g_signal_handler_disconnect(StartButton, handler_);
}

void StartWatch::Arm(double since) {
  since_ = since;
  resetAt_ = 0;
  inactiveAt_ = 0;
  inactiveLabel_[0] = '\0';
}

void StartWatch::Toggled(GtkToggleButton* button, gpointer self) {
  auto* watch = static_cast<StartWatch*>(self);
  const double now = bench::Now();
  if (now < watch->since_ || gtk_toggle_button_get_active(button)) return;
  if (watch->inactiveAt_ == 0) {
    watch->inactiveAt_ = now;
    const char* label = StartButtonLabel ? gtk_label_get_text(GTK_LABEL(StartButtonLabel)) : "";
    // Copies at most 63 bytes; the last byte stays zero from the initializer, so a longer label is
    // cut but still terminated.
    std::strncpy(watch->inactiveLabel_, label, sizeof watch->inactiveLabel_ - 1);
  }
  // While a scanner is still recorded only the inactive time is noted; the reset waits for a later
  // toggle that finds none.
  if (ScannerPid == 0 && watch->resetAt_ == 0) watch->resetAt_ = now;
}

EndWatch::EndWatch(pid_t pid) : pid_(pid) {
  started_ = pthread_create(&thread_, nullptr, Run, this) == 0;
}

EndWatch::~EndWatch() {
  // Ends the thread's wait early. Join alone does not set this, so it may block until the child
  // ends or the 30 seconds are over.
  give_up_ = true;
  Join();
}

double EndWatch::Join() {
  if (started_) pthread_join(thread_, nullptr);
  started_ = false;
  return endedAt_;
}

void* EndWatch::Run(void* self) {
  auto* watch = static_cast<EndWatch*>(self);
  const double deadline = bench::Now() + 30;
  // A process descriptor becomes readable when the process ends: the watch
  // then costs the figures it watches nothing while it waits.
  const int process = static_cast<int>(syscall(SYS_pidfd_open, watch->pid_, 0));
  if (process < 0 && errno == ESRCH) {
    watch->endedAt_ = bench::Now();  // reaped already
    return nullptr;
  }
  if (process >= 0) {
    while (!watch->give_up_ && bench::Now() < deadline) {
      // The 50 ms limit lets the loop look at give_up_ and the deadline again.
      pollfd ready = {process, POLLIN, 0};
      if (poll(&ready, 1, 50) > 0) {
        watch->endedAt_ = bench::Now();
        break;
      }
    }
    close(process);
    return nullptr;
  }
  // Reached when no process descriptor could be opened. WNOWAIT leaves the child to be reaped by
  // the program, and the zeroed info keeps si_pid at 0 while it still runs.
  while (!watch->give_up_ && bench::Now() < deadline) {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    const int rc =
        waitid(P_PID, static_cast<id_t>(watch->pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    // Gone already (reaped by the program): seen now at the latest.
    if ((rc == 0 && info.si_pid == watch->pid_) || (rc != 0 && errno == ECHILD)) {
      watch->endedAt_ = bench::Now();
      break;
    }
    usleep(200);
  }
  return nullptr;
}

int TopLevelRows() {
  return ResultStore ? gtk_tree_model_iter_n_children(GTK_TREE_MODEL(ResultStore), nullptr) : 0;
}

}  // namespace benchwin
